// publish.ini.
#include "mqtt/PublishSettings.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace {

// This text is only shown in the unknown-key message, so it must list the same keys as isKey.
const QString kKeys = QStringLiteral("url, user, password, password_file, ca_file, enabled");

bool isKey(const QString &key)
{
    // The match is exact and case-sensitive, so "URL" or "Password" counts as an unknown key.
    for (const char *known : {"url", "user", "password", "password_file", "ca_file", "enabled"}) {
        if (key == QLatin1String(known))
            return true;
    }
    return false;
}

// A value as QSettings gives it: a text, or a list when it held commas.
QString valueText(const QVariant &value)
{
    // QSettings reads "url=a,b" as the list a and b; joining with ',' gives back "a,b", and a
    // plain text becomes a list of one.
    return value.toStringList().join(u',');
}

QString inFolder(const QString &folder, const QString &name)
{
    // A relative name is taken from the settings folder, so "lab-ca.pem" becomes
    // folder/lab-ca.pem, while an absolute name is kept as it is.
    return QDir::isAbsolutePath(name) ? name : QDir(folder).filePath(name);
}

TPublishSettings failure(const QString &why)
{
    TPublishSettings settings;
    settings.State = TSettingsState::Error;
    // The file name goes in front so the user knows which file to fix, and Enabled stays false in
    // a failure.
    settings.Error = QLatin1String(kPublishSettingsFile) + QStringLiteral(": ") + why;
    return settings;
}

} // namespace

TPublishSettings LoadPublishSettings(const QString &folder, const QString &url)
{
    const QString fileName = QDir(folder).filePath(QLatin1String(kPublishSettingsFile));
    TPublishSettings settings;
    QString urlText = url;
    QString user, password, passwordFile, caFile;
    bool hasPassword = false;
    // This defaults to true so that an address given without a file still publishes.
    settings.Enabled = true;

    if (QFileInfo::exists(fileName)) {
        QString why;
        // The size limit is checked before any parsing.
        const std::optional<QByteArray> bytes = ReadSmallFile(fileName, kMaxPublishSettingsSize, &why);
        if (!bytes)
            return failure(QStringLiteral("cannot be read: %1").arg(why));
        // QSettings caches what it read of a file by its time stamp: a copy of its own is always read
        QTemporaryFile copy;
        // Every byte must be written and flushed before QSettings opens the copy by name; copy
        // must live until ini is done, because a QTemporaryFile is removed when it is destroyed.
        if (!copy.open() || copy.write(*bytes) != bytes->size() || !copy.flush())
            return failure(QStringLiteral("cannot be read: no room for a temporary copy (%1)").arg(copy.errorString()));
        QSettings ini(copy.fileName(), QSettings::IniFormat);
        if (ini.status() != QSettings::NoError)
            return failure(QStringLiteral("not in INI format"));
        if (!ini.childGroups().isEmpty())
            return failure(QStringLiteral("sections are not used here: [%1]").arg(ini.childGroups().first()));
        // Every key is checked before any value is used, so one misspelt key refuses the whole
        // file.
        for (const QString &key : ini.childKeys()) {
            if (!isKey(key))
                return failure(QStringLiteral("unknown key \"%1\" (%2)").arg(key, kKeys));
        }
        // An url that was passed in wins over the file's url.
        if (urlText.isEmpty())
            urlText = valueText(ini.value(QStringLiteral("url")));
        user = valueText(ini.value(QStringLiteral("user")));
        // contains() is used so that "password=" with nothing after it still counts as a given
        // password.
        hasPassword = ini.contains(QStringLiteral("password"));
        password = valueText(ini.value(QStringLiteral("password")));
        passwordFile = valueText(ini.value(QStringLiteral("password_file")));
        caFile = valueText(ini.value(QStringLiteral("ca_file")));
        const QString enabled = valueText(ini.value(QStringLiteral("enabled"), QStringLiteral("true")));
        // Only the exact lowercase words are accepted, so "True" or "yes" is refused.
        if (enabled != QLatin1String("true") && enabled != QLatin1String("false"))
            return failure(QStringLiteral("enabled is true or false, not \"%1\"").arg(enabled));
        settings.Enabled = enabled == QLatin1String("true");
    } else if (urlText.isEmpty()) {
        settings.Enabled = false;
        return settings;   // Missing
    }

    if (urlText.isEmpty())
        return failure(QStringLiteral("no url (url=mqtt://broker/bench-1)"));
    const TAddressParse parse = ParseBrokerAddress(urlText);
    if (!parse.Ok)
        return failure(QStringLiteral("url: %1").arg(parse.Error));
    TBrokerSettings &broker = settings.Broker;
    broker.Address = parse.Address;
    if (!user.isEmpty()) {
        // The same user in both places is accepted; two different users are refused.
        if (!broker.Address.User.isEmpty() && broker.Address.User != user)
            return failure(QStringLiteral("two users: \"%1\" in url and \"%2\" in user").arg(broker.Address.User, user));
        broker.Address.User = user;
    }

    if (hasPassword && !passwordFile.isEmpty())
        return failure(QStringLiteral("password and password_file both given: keep one"));
    if (!passwordFile.isEmpty()) {
        QString why;
        const QString name = inFolder(folder, passwordFile);
        const std::optional<QByteArray> bytes = ReadSmallFile(name, kMaxPasswordFileSize, &why);
        if (!bytes)
            return failure(QStringLiteral("cannot read password_file %1: %2").arg(name, why));
        // Only the first line is the password: "s3cret\r\nold" gives "s3cret", because the '\r' is
        // cut below.
        QByteArray first = bytes->left(bytes->indexOf('\n') < 0 ? bytes->size() : bytes->indexOf('\n'));
        if (first.endsWith('\r'))
            first.chop(1);
        // An empty first line is refused even when later lines have text.
        if (first.isEmpty())
            return failure(QStringLiteral("password_file %1 is empty").arg(name));
        broker.Password = first;
        broker.HasPassword = true;
    } else if (hasPassword) {
        broker.Password = password.toUtf8();
        broker.HasPassword = true;
    }
    // The user may come from the url or from the user key.
    if (broker.HasPassword && broker.Address.User.isEmpty())
        return failure(QStringLiteral("a password without a user: name one in url (mqtt://USER@broker/...) or user"));

    if (!caFile.isEmpty()) {
        if (!broker.Address.Tls)
            return failure(QStringLiteral("ca_file is for mqtts:// addresses; this one is mqtt://"));
        broker.CaFile = inFolder(folder, caFile);
        QString why;
        // The CA file is only read to check that it is there and readable within 16 KiB times 64,
        // that is 1 MiB; only its path is kept.
        if (!ReadSmallFile(broker.CaFile, kMaxPublishSettingsSize * 64, &why))
            return failure(QStringLiteral("cannot read ca_file %1: %2").arg(broker.CaFile, why));
    }
    // Ok is reached only after every check, and Enabled may still be false with it.
    settings.State = TSettingsState::Ok;
    return settings;
}
