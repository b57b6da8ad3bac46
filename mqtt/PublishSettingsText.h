// publish.ini as the Sharing dialog edits it: its fields read from the text, and the text with new
// fields written into it line by line, so that the user's comments, blank lines and order stay.
// Pure: the dialog reads and replaces the file.
#pragma once

#include <QByteArray>
#include <QString>

struct TPublishFields
{
    QString Url;            // mqtt://[USER@]HOST[:PORT]/BENCH or mqtts://
    QString User;           // empty: the url's, or none
    bool HasPassword = false;
    QString Password;       // only with HasPassword
    QString PasswordFile;   // instead of Password
    QString CaFile;
    bool Enabled = true;

    bool operator==(const TPublishFields &o) const;
};

// The fields of publish.ini's text; a value's comment and quotes are left out. Keys it does not
// know are left to LoadPublishSettings to refuse.
TPublishFields ReadPublishFields(const QByteArray &text);

// text with fields in it: each key's line gets its new value and keeps its comment; a key whose
// field is empty (or enabled=true, the default) loses its line only when it had one; a key
// that is new is added at the end. Other lines stay as they are.
QByteArray UpdatePublishText(const QByteArray &text, const TPublishFields &fields);

// Why the fields cannot be written, for the dialog; empty when they can: the url as
// ParseBrokerAddress reads it (and a user in both places must be the same), a password with a
// user and without a character the INI format would change (; , " \ or a line end), not both a
// password and a password file, a CA file only for mqtts://.
QString PublishFieldsError(const TPublishFields &fields);
