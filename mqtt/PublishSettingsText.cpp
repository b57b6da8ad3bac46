// publish.ini's text, edited line by line.
#include "mqtt/PublishSettingsText.h"

#include "mqtt/BrokerAddress.h"

#include <QList>

#include <iterator>

namespace {

// Offsets count into the untrimmed line, so a rewrite can put a new value between the text before
// it and the spaces or comment after it.
struct TIniLine
{
    bool IsKey = false;
    QByteArray Key;
    int ValueFrom = 0;     // the value's first byte after the '=' and its spaces
    int ValueTo = 0;       // one past its last byte before the comment's spaces
};

// "key = value   ; comment": where the key and the value lie; a ';' inside quotes is the value's.
TIniLine readLine(const QByteArray &line)
{
    TIniLine read;
    const QByteArray trimmed = line.trimmed();
    // Blank lines, lines starting with ';' or '#', and section headers are never keys.
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') || trimmed.startsWith('['))
        return read;
    // The first '=' splits the line, so a value may itself hold '='.
    const int equals = int(line.indexOf('='));
    if (equals < 0)
        return read;
    read.IsKey = true;
    read.Key = line.left(equals).trimmed();
    int from = equals + 1;
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    int end = int(line.size());
    bool quoted = false;
    // Quotes toggle, so in `password = "a;b" ; note` the value is `"a;b"` and ends at the second
    // ';'.
    for (int i = from; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted) {
            end = i;
            break;
        }
    }
    int to = end;
    // A '\r' from a CRLF line is kept out of the value but stays in the text after ValueTo, so a
    // rewritten line keeps its line ending.
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t' || line[to - 1] == '\r'))
        --to;
    read.ValueFrom = from;
    read.ValueTo = to;
    return read;
}

QString valueOf(const QByteArray &line, const TIniLine &read)
{
    QByteArray value = line.mid(read.ValueFrom, read.ValueTo - read.ValueFrom);
    // One pair of surrounding quotes is removed: "abc" becomes abc, while a lone '"' of size 1 is
    // kept.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

struct TKeyValue
{
    // Present says whether the key belongs in the text; a key that is not present has its lines
    // dropped.
    const char *Key;
    bool Present;
    QString Value;
};

} // namespace

bool TPublishFields::operator==(const TPublishFields &o) const
{
    return Url == o.Url && User == o.User && HasPassword == o.HasPassword && Password == o.Password
           && PasswordFile == o.PasswordFile && CaFile == o.CaFile && Enabled == o.Enabled;
}

TPublishFields ReadPublishFields(const QByteArray &text)
{
    TPublishFields fields;
    // When a key appears twice, the later line wins, because each one overwrites the field.
    for (const QByteArray &line : text.split('\n')) {
        const TIniLine read = readLine(line);
        if (!read.IsKey)
            continue;
        const QString value = valueOf(line, read);
        if (read.Key == "url")
            fields.Url = value;
        else if (read.Key == "user")
            fields.User = value;
        else if (read.Key == "password") {
            fields.HasPassword = true;
            fields.Password = value;
        } else if (read.Key == "password_file")
            fields.PasswordFile = value;
        else if (read.Key == "ca_file")
            fields.CaFile = value;
        else if (read.Key == "enabled")
            fields.Enabled = value != QLatin1String("false");
    }
    return fields;
}

QByteArray UpdatePublishText(const QByteArray &text, const TPublishFields &fields)
{
    // enabled=true is the default: a line for it stays, none is added
    TKeyValue keys[] = {
        {"url", !fields.Url.isEmpty(), fields.Url},
        {"user", !fields.User.isEmpty(), fields.User},
        {"password", fields.HasPassword, fields.Password},
        {"password_file", !fields.PasswordFile.isEmpty(), fields.PasswordFile},
        {"ca_file", !fields.CaFile.isEmpty(), fields.CaFile},
        {"enabled", true, fields.Enabled ? QStringLiteral("true") : QStringLiteral("false")},
    };
    bool written[std::size(keys)] = {};
    bool hadEnabled = false;

    QList<QByteArray> lines = text.split('\n');
    // A text ending in '\n' splits into a trailing empty item, which is dropped: "a=1\n" gives the
    // lines a=1 alone, and empty text gives no lines.
    const bool endsWithNewline = text.isEmpty() || text.endsWith('\n');
    if (endsWithNewline)
        lines.removeLast();
    QList<QByteArray> out;
    for (const QByteArray &line : std::as_const(lines)) {
        const TIniLine read = readLine(line);
        int k = -1;
        for (int i = 0; read.IsKey && i < int(std::size(keys)); ++i) {
            if (read.Key == keys[i].Key)
                k = i;
        }
        // Lines that are not known keys, comments included, are copied unchanged.
        if (k < 0) {
            out << line;
            continue;
        }
        if (k == int(std::size(keys)) - 1)
            hadEnabled = true;
        if (!keys[k].Present || written[k])
            continue;   // emptied, or a second line of a key already written
        written[k] = true;
        // Key, '=', spaces, comment and line ending all stay; only the value changes, and it is
        // written as is without quotes. For example `url = old ; main` becomes `url = new ; main`.
        out << line.left(read.ValueFrom) + keys[k].Value.toUtf8() + line.mid(read.ValueTo);
    }
    for (int i = 0; i < int(std::size(keys)); ++i) {
        const bool isEnabled = i == int(std::size(keys)) - 1;
        // Keys without a line are added at the end as key=value; enabled=true is not added when
        // there was no line, but enabled=false is.
        if (!keys[i].Present || written[i] || (isEnabled && fields.Enabled && !hadEnabled))
            continue;
        out << QByteArray(keys[i].Key) + '=' + keys[i].Value.toUtf8();
    }
    QByteArray result = out.join('\n');
    // The result ends with a newline unless it is empty.
    if (!result.isEmpty())
        result += '\n';
    return result;
}

// The checks run in order, and only the first failure is returned.
QString PublishFieldsError(const TPublishFields &fields)
{
    if (fields.Url.isEmpty())
        return QStringLiteral("No broker address: mqtt://broker/bench-1");
    const TAddressParse parse = ParseBrokerAddress(fields.Url);
    if (!parse.Ok)
        return QStringLiteral("The address: %1").arg(parse.Error);
    if (!fields.User.isEmpty() && !parse.Address.User.isEmpty() && fields.User != parse.Address.User)
        return QStringLiteral("Two users: \"%1\" in the address and \"%2\"").arg(parse.Address.User, fields.User);
    // A user is present when it is named in either the user field or the url.
    const bool user = !fields.User.isEmpty() || !parse.Address.User.isEmpty();
    for (const QString *text : {&fields.User, &fields.PasswordFile, &fields.CaFile}) {
        // A ';' in a name would be read as the start of a comment, and a line end would split the
        // line.
        if (text->contains(u'\n') || text->contains(u'\r') || text->contains(u';'))
            return QStringLiteral("\"%1\": no ; or line end in a name").arg(*text);
    }
    if (fields.HasPassword && !fields.PasswordFile.isEmpty())
        return QStringLiteral("A password and a password file: keep one");
    if (fields.HasPassword) {
        if (fields.Password.isEmpty())
            return QStringLiteral("An empty password: leave it out, or give one");
        for (const QChar c : fields.Password) {
            // ';' would start a comment and ',' would turn the QSettings value into a list, so
            // such a password would not read back the same.
            if (c == u';' || c == u',' || c == u'"' || c == u'\\' || c == u'\n' || c == u'\r')
                return QStringLiteral("The password has a character publish.ini cannot keep (; , \" or \\): "
                                      "put it in a password file");
        }
    }
    // A password file needs a user just as a password does.
    if ((fields.HasPassword || !fields.PasswordFile.isEmpty()) && !user)
        return QStringLiteral("A password needs a user");
    if (!fields.CaFile.isEmpty() && !parse.Address.Tls)
        return QStringLiteral("A CA file is for mqtts:// addresses");
    return QString();
}
