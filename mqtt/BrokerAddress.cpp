// Broker addresses.
#include "mqtt/BrokerAddress.h"

namespace {

const QString kPlainScheme = QStringLiteral("mqtt://");
const QString kTlsScheme = QStringLiteral("mqtts://");
constexpr int kMaxPort = 65535;

// Only ASCII letters, digits, '-', '.' and '_'; labels are not checked, so a name like "a..b"
// passes.
bool isHostCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'
           || c == u'_';
}

bool isIpv6Character(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.';
}

TAddressParse failure(const QString &why)
{
    TAddressParse parse;
    parse.Error = why;
    return parse;
}

} // namespace

QString TBrokerAddress::HostText() const
{
    // A host holding ':' is bracketed so that the port separator stays readable: Host "::1" and
    // Port 1883 give "[::1]:1883".
    const QString host = Host.contains(u':') ? QLatin1Char('[') + Host + QLatin1Char(']') : Host;
    return host + QLatin1Char(':') + QString::number(Port);
}

QString TBrokerAddress::Text() const
{
    const QString user = User.isEmpty() ? QString() : User + QLatin1Char('@');
    return (Tls ? kTlsScheme : kPlainScheme) + user + HostText() + QLatin1Char('/') + Bench;
}

bool IsBenchName(QStringView name)
{
    // The length counts UTF-16 units, so a character outside the Basic Multilingual Plane takes
    // two of the kMaxBenchNameLength.
    if (name.isEmpty() || name.size() > kMaxBenchNameLength || name.front() == u'$')
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Below 0x20 are the C0 controls; 0x7F to 0x9F are DEL and the C1 controls.
        if (u == u'/' || u == u'+' || u == u'#' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return name.isValidUtf16();   // a lone surrogate is no character
}

TAddressParse ParseBrokerAddress(QStringView text)
{
    TBrokerAddress address;
    QStringView rest;
    if (text.startsWith(kTlsScheme)) {
        address.Tls = true;
        address.Port = kMqttsPort;
        rest = text.mid(kTlsScheme.size());
    } else if (text.startsWith(kPlainScheme)) {
        rest = text.mid(kPlainScheme.size());
    } else {
        return failure(QStringLiteral("\"%1\" is no broker address: it begins with mqtt:// or mqtts://").arg(text));
    }

    const qsizetype slash = rest.indexOf(u'/');
    const QStringView authority = slash < 0 ? rest : rest.left(slash);
    if (slash < 0 || slash + 1 == rest.size())
        return failure(QStringLiteral("no bench name: the address ends with /BENCH (mqtt://broker/bench-1)"));
    const QStringView bench = rest.mid(slash + 1);

    QStringView hostPort = authority;
    // The last '@' ends the user, so a user name may itself hold '@': "a@b@host" gives the user
    // "a@b".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QStringView user = authority.left(at);
        if (user.contains(u':'))
            return failure(QStringLiteral("the address holds a password: passwords come from publish.ini "
                                          "(password or password_file), never from the address"));
        if (user.isEmpty())
            return failure(QStringLiteral("the user name before '@' is empty"));
        address.User = user.toString();
        hostPort = authority.mid(at + 1);
    }

    QStringView portText;
    // "[]" passes the character check with an empty host, which the check after both branches
    // refuses.
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            return failure(QStringLiteral("the IPv6 address has no closing ']'"));
        const QStringView inside = hostPort.mid(1, close - 1);
        for (const QChar c : inside) {
            if (!isIpv6Character(c))
                return failure(QStringLiteral("\"%1\" is no IPv6 address").arg(inside));
        }
        address.Host = inside.toString();
        const QStringView after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':'))
            return failure(QStringLiteral("unexpected \"%1\" after the IPv6 address").arg(after));
        portText = after.isEmpty() ? QStringView() : after.mid(1);
        if (!after.isEmpty() && portText.isEmpty())
            return failure(QStringLiteral("bad port \"\": a whole number from 1 to 65535"));
    } else {
        const qsizetype colon = hostPort.indexOf(u':');
        const QStringView host = colon < 0 ? hostPort : hostPort.left(colon);
        for (const QChar c : host) {
            if (!isHostCharacter(c))
                return failure(QStringLiteral("\"%1\" is no host name").arg(host));
        }
        address.Host = host.toString();
        if (colon >= 0) {
            portText = hostPort.mid(colon + 1);
            if (portText.isEmpty())
                return failure(QStringLiteral("bad port \"\": a whole number from 1 to 65535"));
        }
    }
    if (address.Host.isEmpty())
        return failure(QStringLiteral("no broker host in the address"));

    if (!portText.isEmpty()) {
        int port = 0;
        // At most five digits keep the running value below 100000, so it cannot overflow; the loop
        // keeps multiplying after a non-digit, but digits stays false. "0" and "70000" are
        // refused, while "08883" gives 8883.
        bool digits = portText.size() <= 5;
        for (const QChar c : portText) {
            digits = digits && c >= u'0' && c <= u'9';
            port = port * 10 + (c.unicode() - u'0');
        }
        if (!digits || port < 1 || port > kMaxPort)
            return failure(QStringLiteral("bad port \"%1\": a whole number from 1 to 65535").arg(portText));
        address.Port = port;
    }

    // The bench is checked last, so an address with a bad host or port reports that fault first.
    if (!IsBenchName(bench))
        return failure(QStringLiteral("the bench name \"%1\" is not one topic level: at most %2 characters, no '/', "
                                      "'+', '#' or control character, not beginning with '$'")
                           .arg(bench)
                           .arg(kMaxBenchNameLength));
    address.Bench = bench.toString();

    TAddressParse parse;
    parse.Ok = true;
    parse.Address = address;
    return parse;
}
