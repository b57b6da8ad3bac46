// The serial devices present and the COM number that reaches each under the program's naming,
// as a pure function over device descriptions and file-system facts.
#include "serial/PortList.h"

#include <QDir>
#include <QtTest>

// Table-driven checks of ListPorts, plus one check of the text each entry shows; no window and no
// application object is needed.
class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void texts();
};

// links: "name>target" in the program's folder; canonical: "path>device" for chains of links.
void TestPortList::numbers_data()
{
    // Each row describes a machine: the device paths present, the links the folder holds and how
    // far each path resolves. The last column is what ListPorts should give for each device, in
    // order.
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("canonical");
    QTest::addColumn<QStringList>("ports");   // per device: its port text, or "!COMn" for the link suggested
    using L = QStringList;
    QTest::newRow("USB adapter by number") << L{"/dev/ttyUSB0"} << L{} << L{} << L{"1"};
    QTest::newRow("numbers count from 1") << L{"/dev/ttyUSB0", "/dev/ttyUSB3"} << L{} << L{} << L{"1", "4"};
    // ttyUSB0 reaches COM1, so ttyACM0 gets no port of its own. Its note suggests COM2, the next
    // name not taken.
    QTest::newRow("ACM behind a USB adapter of the same number")
        << L{"/dev/ttyUSB0", "/dev/ttyACM0"} << L{} << L{} << L{"1", "!COM2"};
    QTest::newRow("serial port") << L{"/dev/ttyS2"} << L{} << L{} << L{"3"};
    QTest::newRow("a link in the folder comes first") << L{"/dev/ttyUSB3"} << L{"COM5>/dev/ttyUSB3"} << L{} << L{"5"};
    // COM1 points at ttyS4, so ttyS4 reads "1". ttyUSB0 would have been 1, and it is left with a
    // suggestion of COM2.
    QTest::newRow("a link takes its number from the device it hid")
        << L{"/dev/ttyUSB0", "/dev/ttyS4"} << L{"COM1>/dev/ttyS4"} << L{} << L{"!COM2", "1"};
    QTest::newRow("a link named by a word") << L{"/dev/ttyUSB0"} << L{"COMbench>/dev/ttyUSB0"} << L{} << L{"bench"};
    QTest::newRow("a link through the udev names")
        << L{"/dev/ttyUSB1"} << L{"COM7>/dev/serial/by-id/usb-FTDI"} << L{"/dev/serial/by-id/usb-FTDI>/dev/ttyUSB1"}
        << L{"7"};
    // COM1 points at a device that is not present, so no device reaches it. Its name still counts
    // as taken, so the suggestion for ttyAMA0 is COM2.
    QTest::newRow("a dangling link is no device, its number taken")
        << L{"/dev/ttyAMA0"} << L{"COM1>/dev/ttyUSB9"} << L{} << L{"!COM2"};
    QTest::newRow("no device") << L{} << L{} << L{} << L{};
}

void TestPortList::numbers()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, links);
    QFETCH(QStringList, canonical);
    QFETCH(QStringList, ports);
    // Returns what follows the first '>' in the first pair whose name part equals key exactly. It
    // returns an empty string when no pair matches, which the callers read as "no such link".
    const auto lookUp = [](const QStringList &pairs, const QString &key) {
        for (const QString &p : pairs) {
            if (p.section('>', 0, 0) == key)
                return p.section('>', 1);
        }
        return QString();
    };
    // The folder listing holds only the link names, without their targets.
    QStringList entries;
    for (const QString &l : links)
        entries << l.section('>', 0, 0);
    const TPathQueries paths{
        [&](const QString &path) {
            // A path reaches a device through itself, its link target, or where that target
            // resolves. For example, COM7 goes to /dev/serial/by-id/usb-FTDI and then to
            // /dev/ttyUSB1, which is present. A dangling link answers false.
            const QString target = lookUp(links, path);
            const QString end = lookUp(canonical, target.isEmpty() ? path : target);
            return devices.contains(path) || devices.contains(target) || devices.contains(end);
        },
        [&](const QString &path) { return lookUp(links, path); },
        [&](const QString &path) {
            // a link in the folder is looked up by its absolute name
            QString p = QDir::current().relativeFilePath(path).startsWith(QLatin1String("COM"))
                            ? QDir::current().relativeFilePath(path)
                            : path;
            // All three lookups use the starting path, and the last non-empty one wins. For COM7
            // they give the by-id name, then /dev/ttyUSB1, then nothing, so the result is
            // /dev/ttyUSB1.
            for (const QString &next : {lookUp(links, p), lookUp(canonical, lookUp(links, p)), lookUp(canonical, p)}) {
                if (!next.isEmpty())
                    p = next;
            }
            return p;
        }};
    // Only the location is set; the other description fields stay empty.
    QList<TSerialDevice> present;
    for (const QString &d : devices)
        present << TSerialDevice{d, QString(), QString(), QString()};

    const QList<TPortEntry> list = ListPorts(present, entries, paths);
    QStringList got;
    for (const TPortEntry &e : list)
        got << (e.Port.isEmpty() ? QLatin1Char('!') + e.Note.section(QLatin1Char(' '), -1) : e.Port);
    QCOMPARE(got, ports);
    for (const TPortEntry &e : list) {
        if (e.Port.isEmpty())
            QVERIFY2(e.Note.contains(QStringLiteral("ln -s ") + e.Device.Location + QLatin1Char(' ')), qPrintable(e.Note));
    }
}

void TestPortList::texts()
{
    // Only ttyUSB0 exists, no path is a link, and every path resolves to itself.
    const TPathQueries paths{[](const QString &p) { return p == QLatin1String("/dev/ttyUSB0"); },
                             [](const QString &) { return QString(); }, [](const QString &p) { return p; }};
    const QList<TPortEntry> list =
        ListPorts({TSerialDevice{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"},
                   TSerialDevice{"/dev/ttyACM7", "", "", ""}},
                  {}, paths);
    QCOMPARE(list.size(), 2);
    // The description, manufacturer and serial follow the COM name and path in parentheses, after
    // two spaces.
    QCOMPARE(list[0].Text, QStringLiteral("COM1: /dev/ttyUSB0  (FT232R USB UART, FTDI, A50285BI)"));
    // With COM1 taken by ttyUSB0, the note for ttyACM7 suggests COM2. Entries come out in the
    // order the devices were given.
    QCOMPARE(list[1].Text, QStringLiteral("/dev/ttyACM7: no COM number reaches it; link one in the program's folder: "
                                          "ln -s /dev/ttyACM7 COM2"));
}

QTEST_APPLESS_MAIN(TestPortList)
#include "tst_portlist.moc"
