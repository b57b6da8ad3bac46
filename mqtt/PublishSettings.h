// publish.ini in the program's folder: where the bench publishes and the secrets it needs, which
// never come from the command line (another user could read them there). Qt's INI format, keys
// without a section, ';' comments:
//
//   url=mqtts://bench3@broker.lab/bench-3   the broker and this bench's name (BrokerAddress.h)
//   password_file=broker-password           or password=...; the first line of the file
//   ca_file=lab-ca.pem                      mqtts: the CA certificate (PEM) that signed the
//                                           broker's; without it, the system's trusted store
//   user=bench3                             when the url names none
//   enabled=false                           keeps the file but publishes nothing (default true)
//
// File names are taken from the program's folder unless absolute.
#pragma once

#include "mqtt/BrokerAddress.h"

#include <QByteArray>
#include <QString>

constexpr const char *kPublishSettingsFile = "publish.ini";
constexpr qint64 kMaxPublishSettingsSize = 16 * 1024;
constexpr qint64 kMaxPasswordFileSize = 4 * 1024;

// What a connection to the broker needs, for a publisher and a watcher alike.
struct TBrokerSettings
{
    TBrokerAddress Address;
    bool HasPassword = false;
    QByteArray Password;   // UTF-8, sent with the user name
    QString CaFile;        // mqtts only; empty: the system's trusted certificates
};

enum class TSettingsState {
    Missing,   // no publish.ini (and no address given): nothing to publish
    Ok,
    Error,     // the file is there but cannot be used: Error says why
};

struct TPublishSettings
{
    TSettingsState State = TSettingsState::Missing;
    bool Enabled = false;
    TBrokerSettings Broker;
    QString Error;         // "publish.ini: unknown key \"pasword\" (url, user, ...)"
};

// Reads publish.ini in folder. url, when given, stands for the file's url (a watcher's address
// from the command line); the user, password and CA file still come from the file, which may
// then be missing.
TPublishSettings LoadPublishSettings(const QString &folder, const QString &url = QString());
