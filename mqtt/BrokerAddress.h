// Where a bench publishes and a watcher listens: mqtt://[USER@]HOST[:PORT]/BENCH or mqtts://...
// A password never stands in the address: it comes from publish.ini (see PublishSettings.h).
#pragma once

#include <QString>
#include <QStringView>

constexpr int kMqttPort = 1883;    // the broker's port when the address names none
constexpr int kMqttsPort = 8883;   // the same over TLS
constexpr int kMaxBenchNameLength = 64;   // characters of a bench name, the topic level

struct TBrokerAddress
{
    bool Tls = false;   // mqtts: the broker's certificate is verified
    QString User;       // empty: none
    QString Host;       // a name, an IPv4 address, or an IPv6 address without its brackets
    int Port = kMqttPort;
    QString Bench;      // one topic level, see IsBenchName

    bool operator==(const TBrokerAddress &o) const
    {
        return Tls == o.Tls && User == o.User && Host == o.Host && Port == o.Port && Bench == o.Bench;
    }
    bool operator!=(const TBrokerAddress &o) const { return !(*this == o); }

    // The address as written back, without a password: "mqtts://bench3@broker.lab:8883/bench-3".
    QString Text() const;
    // "broker.lab:8883", for messages about the connection.
    QString HostText() const;
};

struct TAddressParse
{
    bool Ok = false;
    TBrokerAddress Address;   // only when Ok
    QString Error;            // for the user, when not Ok
};

TAddressParse ParseBrokerAddress(QStringView text);

// A bench name is one topic level of at most kMaxBenchNameLength characters: not empty, no '/',
// '+' or '#' (the topic separator and wildcards), no control character, and not beginning with
// '$' (brokers keep those topics for themselves).
bool IsBenchName(QStringView name);
