// Plain decimals and whole numbers read from the words of user-written files, and numbers
// written so that they read back to the same double, with a point whatever the locale.
#include "base/DecimalText.h"
#include "LocaleFixture.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestDecimalText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainDecimal_data();
    void plainDecimal();
    void wholeNumber_data();
    void wholeNumber();
    void written_data();
    void written();
    void plainTextReadsBack_data();
    void plainTextReadsBack();

private:
    // Entering the de_DE locale, where the comma is the decimal separator, shows that reading and
    // writing use a point whatever the locale.
    GermanLocale m_locale;
};

void TestDecimalText::initTestCase()
{
    QVERIFY2(m_locale.enter(), "cannot compile the de_DE locale (Debian package: locales)");
}

void TestDecimalText::plainDecimal_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << "30" << true << 30.0;
    QTest::newRow("point") << "0.5" << true << 0.5;
    QTest::newRow("point first") << ".5" << true << 0.5;
    QTest::newRow("point last") << "5." << true << 5.0;
    QTest::newRow("minus") << "-1.25" << true << -1.25;
    QTest::newRow("plus") << "+2" << true << 2.0;
    QTest::newRow("leading zeros") << "0007" << true << 7.0;
    // A word far beyond the range of a double is still accepted as a number and reads as infinity.
    QTest::newRow("beyond a double") << "1" + QString(400, u'0') << true << std::numeric_limits<double>::infinity();
    QTest::newRow("comma") << "0,5" << false << 0.0;
    // Exponent forms are refused on reading, even though ShortestText writes them (1e-05). Text
    // that must read back goes through PlainDecimalText instead.
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("space inside") << "1 0" << false << 0.0;
    QTest::newRow("trailing letter") << "30s" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x1A" << false << 0.0;
    // Only ASCII digits count. A digit from another script is refused.
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0663)) << false << 0.0;
}

void TestDecimalText::plainDecimal()
{
    QFETCH(QString, word);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> v = ReadPlainDecimal(word);
    QCOMPARE(v.has_value(), isNumber);
    // For refused words, the value column holds only a placeholder 0 that is never compared.
    if (isNumber)
        QCOMPARE(*v, value);
}

void TestDecimalText::wholeNumber_data()
{
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "20" << true << qint64(20);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    QTest::newRow("minus") << "-5" << true << qint64(-5);
    QTest::newRow("plus") << "+99" << true << qint64(99);
    // Out-of-range whole numbers clamp rather than fail. The negative side clamps to minus the
    // largest value, not to the type's minimum.
    QTest::newRow("saturates") << "99999999999999999999999" << true << kLargest;
    QTest::newRow("saturates negative") << "-99999999999999999999999" << true << -kLargest;
    QTest::newRow("decimal") << "20.0" << false << qint64(0);
    QTest::newRow("sign alone") << "+" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "twenty" << false << qint64(0);
}

void TestDecimalText::wholeNumber()
{
    QFETCH(QString, word);
    QFETCH(bool, isNumber);
    QFETCH(qint64, value);
    const std::optional<qint64> v = ReadWholeNumber(word);
    QCOMPARE(v.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*v, value);
}

void TestDecimalText::written_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("plain");
    // The two forms differ only where the shortest text would use an exponent or keep the sign of
    // zero.
    QTest::newRow("whole") << 90.0 << "90" << "90";
    QTest::newRow("tenth") << 0.1 << "0.1" << "0.1";
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004" << "0.30000000000000004";
    // The shortest form uses a two-digit exponent, while the plain form writes out every zero.
    QTest::newRow("small") << 1e-5 << "1e-05" << "0.00001";
    QTest::newRow("large") << 1e21 << "1e+21" << "1000000000000000000000";
    QTest::newRow("negative") << -2.5 << "-2.5" << "-2.5";
    // The plain form drops the sign of negative zero.
    QTest::newRow("negative zero") << -0.0 << "-0" << "0";
}

void TestDecimalText::written()
{
    QFETCH(double, value);
    QFETCH(QString, shortest);
    QFETCH(QString, plain);
    QCOMPARE(ShortestText(value), shortest);
    QCOMPARE(PlainDecimalText(value), plain);
}

void TestDecimalText::plainTextReadsBack_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("third") << 1.0 / 3.0;
    // These extremes make the plain text run to hundreds of digits, which must still read back
    // through ReadPlainDecimal, the reader that refuses exponents.
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min();
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("largest") << std::numeric_limits<double>::max();
    QTest::newRow("lowest") << std::numeric_limits<double>::lowest();
}

void TestDecimalText::plainTextReadsBack()
{
    QFETCH(double, value);
    const std::optional<double> back = ReadPlainDecimal(PlainDecimalText(value));
    QVERIFY(back);
    QCOMPARE(*back, value);
}

QTEST_GUILESS_MAIN(TestDecimalText)
#include "tst_decimaltext.moc"
