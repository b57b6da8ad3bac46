// LED-matrix read-out: the shown text, which cells light, the dot font, the dot geometry, an old
// reading's dimmed dots, and that an unchanged shown text neither signals nor repaints.
#include "widgets/MatrixFont.h"
#include "PaintCounter.h"
#include "widgets/VrMatrix.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using GlyphRows = QList<int>;

namespace {

// The characters that must each have a glyph of their own. glyphsDistinct checks each one against
// the fallback box and against every other.
const QString kCovered = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. \u00B0+:");

// Collects a character's glyph as row bitmasks, top row first.
GlyphRows RowsOf(QChar ch)
{
    GlyphRows rows;
    for (int row = 0; row < kGlyphRows; ++row)
        rows.append(MatrixGlyphRow(ch, row));
    return rows;
}

} // namespace

class TestVrMatrix : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shownText_data();
    void shownText();
    void rightAligned_data();
    void rightAligned();
    void dotLit_data();
    void dotLit();
    void glyphRows_data();
    void glyphRows();
    void glyphsDistinct();
    void dotGeometry_data();
    void dotGeometry();
    void dotsStayInsideAndApart();
    void paintsLitAndUnlitDots();
    void litColor_data();
    void litColor();
    void staleDimsLitDots();
    void unchangedShownTextIsQuiet();
    void coloursRepaintOnlyWhenChanged();

private:
    // Waits up to 300 ms for a paint event. A false result means none arrived in that time, so
    // every "no repaint" check costs the full wait.
    bool Repainted(PaintCounter &counter);
    // Built anew in init and dropped in cleanup, so text, colours and stale state never carry
    // over.
    std::unique_ptr<TVrMatrix> m_matrix;
};

void TestVrMatrix::init()
{
    m_matrix = std::make_unique<TVrMatrix>();
}

void TestVrMatrix::cleanup()
{
    m_matrix.reset();
}

void TestVrMatrix::shownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("value") << "12.3" << "12.3";
    QTest::newRow("lower case") << "abc" << "ABC";
    // The shown text is cut to seven characters, and the point takes one of them: "12345.678"
    // becomes "12345.6".
    QTest::newRow("longer than seven") << "12345.678" << "12345.6";
    QTest::newRow("exactly seven") << "-12.300" << "-12.300";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("minus") << "-" << "-";
    QTest::newRow("degree sign") << "c\u00B0" << "C\u00B0";
    // upper-casing comes first: the sharp s grows into two letters
    QTest::newRow("upper-cased before the cut") << "stra\u00DFe12" << "STRASSE";
}

void TestVrMatrix::shownText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QCOMPARE(TVrMatrix::ShownTextOf(text), shown);
    m_matrix->SetText(text);
    // Text keeps what was set, and only ShownText is upper-cased and cut.
    QCOMPARE(m_matrix->Text(), text);
    QCOMPARE(m_matrix->ShownText(), shown);
}

void TestVrMatrix::rightAligned_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cells");   // the character of each cell, left to right

    // The shown text is right-aligned in the seven cells, with blanks padding on the left: "12.3"
    // fills the last four cells.
    QTest::newRow("empty") << "" << "       ";
    QTest::newRow("one character") << "-" << "      -";
    QTest::newRow("three characters") << "abc" << "    ABC";
    QTest::newRow("value") << "12.3" << "   12.3";
    QTest::newRow("seven") << "-12.300" << "-12.300";
    QTest::newRow("cut") << "12345.678" << "12345.6";
    // An inner space stays a blank cell of its own.
    QTest::newRow("inner space") << "a b" << "    A B";
}

void TestVrMatrix::rightAligned()
{
    QFETCH(QString, text);
    QFETCH(QString, cells);

    const QString shown = TVrMatrix::ShownTextOf(text);
    QString got;
    for (int cell = 0; cell < TVrMatrix::kCells; ++cell)
        got.append(TVrMatrix::CellCharacter(shown, cell));
    QCOMPARE(got, cells);

    // a cell with a character lights some dots, a blank cell none
    for (int cell = 0; cell < TVrMatrix::kCells; ++cell) {
        int lit = 0;
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int column = 0; column < kGlyphColumns; ++column)
                lit += TVrMatrix::DotLit(shown, cell, column, row) ? 1 : 0;
        }
        // The glyph of any character other than a space must light at least one dot, and a blank
        // cell must light none.
        QCOMPARE(lit > 0, cells.at(cell) != QLatin1Char(' '));
    }
}

// Single dots, counted from the top left of a cell: column 0 is the glyph's leftmost dot.
void TestVrMatrix::dotLit_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("lit");
    // "1": a stem in the middle column, a flag left of it in row 1, a foot three wide
    QTest::newRow("1: top of the stem") << "      1" << 6 << 2 << 0 << true;
    QTest::newRow("1: left of the stem") << "      1" << 6 << 1 << 0 << false;
    QTest::newRow("1: the flag") << "      1" << 6 << 1 << 1 << true;
    QTest::newRow("1: foot, left end") << "      1" << 6 << 1 << 6 << true;
    QTest::newRow("1: beside the foot") << "      1" << 6 << 0 << 6 << false;
    // "-": the middle row, all five dots
    QTest::newRow("-: leftmost") << "-      " << 0 << 0 << 3 << true;
    QTest::newRow("-: rightmost") << "-      " << 0 << 4 << 3 << true;
    QTest::newRow("-: above") << "-      " << 0 << 2 << 2 << false;
    // "V": the point at the bottom, in the middle
    QTest::newRow("V: bottom middle") << "   V   " << 3 << 2 << 6 << true;
    QTest::newRow("V: bottom left") << "   V   " << 3 << 0 << 6 << false;
    QTest::newRow("V: top right") << "   V   " << 3 << 4 << 0 << true;
    QTest::newRow("blank cell") << "   V   " << 2 << 2 << 3 << false;
    // Column 5 and row 7 lie outside the 5 × 7 glyph and read as unlit.
    QTest::newRow("column outside") << "   V   " << 3 << 5 << 0 << false;
    QTest::newRow("row outside") << "   V   " << 3 << 2 << 7 << false;
}

void TestVrMatrix::dotLit()
{
    QFETCH(QString, shown);
    QFETCH(int, cell);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, lit);
    QCOMPARE(TVrMatrix::DotLit(shown, cell, column, row), lit);
}

void TestVrMatrix::glyphRows_data()
{
    QTest::addColumn<QChar>("ch");
    QTest::addColumn<GlyphRows>("rows");

    // The hollow box shown for any character without a glyph of its own. Lower-case letters get it
    // too: they only show as letters because ShownTextOf upper-cases them first.
    const GlyphRows box{0b11111, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11111};
    QTest::newRow("one") << QChar('1')
                         << GlyphRows{0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110};
    QTest::newRow("zero") << QChar('0')
                          << GlyphRows{0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110};
    QTest::newRow("minus") << QChar('-') << GlyphRows{0, 0, 0, 0b11111, 0, 0, 0};
    QTest::newRow("point") << QChar('.') << GlyphRows{0, 0, 0, 0, 0, 0b01100, 0b01100};
    QTest::newRow("space") << QChar(' ') << GlyphRows{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("fallback for #") << QChar('#') << box;
    QTest::newRow("fallback for lower case") << QChar('a') << box;
    QTest::newRow("fallback for NUL") << QChar() << box;
}

void TestVrMatrix::glyphRows()
{
    QFETCH(QChar, ch);
    QFETCH(GlyphRows, rows);

    QCOMPARE(RowsOf(ch), rows);
    // outside the seven rows nothing is lit
    QCOMPARE(int(MatrixGlyphRow(ch, -1)), 0);
    QCOMPARE(int(MatrixGlyphRow(ch, kGlyphRows)), 0);
}

void TestVrMatrix::glyphsDistinct()
{
    // a character without a glyph of its own shows a hollow box; every covered one has its own
    const GlyphRows fallback = RowsOf(QChar('#'));
    QCOMPARE(fallback, (GlyphRows{0b11111, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11111}));
    // Keyed by the whole glyph, so two covered characters drawn alike are caught, and the message
    // names both.
    QHash<GlyphRows, QChar> seen;
    for (const QChar ch : kCovered) {
        const GlyphRows rows = RowsOf(ch);
        QVERIFY2(rows != fallback, qPrintable(QString(ch)));
        for (const int bits : rows)
            QVERIFY2(bits >= 0 && bits < (1 << kGlyphColumns), qPrintable(QString(ch)));
        QVERIFY2(!seen.contains(rows),
                 qPrintable(QString("%1 looks like %2").arg(ch).arg(seen.value(rows))));
        seen.insert(rows, ch);
    }
}

void TestVrMatrix::dotGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dot");
    QTest::addColumn<QRect>("firstCell");
    QTest::addColumn<QRect>("lastCell");
    QTest::addColumn<QRect>("lastDot");   // cell 6, column 4, row 6

    // 110 x 26 inside the bevels: cells of 5 x 7 dots of 2 px, 14 x 20, 2 px apart
    QTest::newRow("main window read-out") << QSize(114, 30) << 2 << QRect(2, 5, 14, 20)
                                          << QRect(98, 5, 14, 20) << QRect(110, 23, 2, 2);
    // 224 x 56 inside: dots of 4 px, a block of 192 x 34 centred
    QTest::newRow("twice the size") << QSize(228, 60) << 4 << QRect(18, 13, 24, 34)
                                    << QRect(186, 13, 24, 34) << QRect(206, 43, 4, 4);
    // the height limits: 7 rows of 1 px need 13 px; a block of 69 x 13 centred in 196 x 13
    QTest::newRow("flat") << QSize(200, 17) << 1 << QRect(65, 2, 9, 13) << QRect(125, 2, 9, 13)
                          << QRect(133, 14, 1, 1);
    // A widget too small for any dot gives a dot size of 0.
    QTest::newRow("too small") << QSize(40, 10) << 0 << QRect() << QRect() << QRect();
}

void TestVrMatrix::dotGeometry()
{
    QFETCH(QSize, size);
    QFETCH(int, dot);
    QFETCH(QRect, firstCell);
    QFETCH(QRect, lastCell);
    QFETCH(QRect, lastDot);

    QCOMPARE(TVrMatrix::DotSize(size), dot);
    // With a dot size of 0 there is no layout, so no rectangle is checked.
    if (dot == 0)
        return;
    QCOMPARE(TVrMatrix::CellRect(0, size), firstCell);
    QCOMPARE(TVrMatrix::CellRect(TVrMatrix::kCells - 1, size), lastCell);
    QCOMPARE(TVrMatrix::DotRect(TVrMatrix::kCells - 1, kGlyphColumns - 1, kGlyphRows - 1, size), lastDot);
    // Dot (0, 0) starts at the cell's top left, and each step to the next column or row moves by a
    // dot plus kDotGap. For the main read-out, five 2 px dots and four 1 px gaps make the 14 px
    // cell width.
    QCOMPARE(TVrMatrix::DotRect(0, 0, 0, size), QRect(firstCell.topLeft(), QSize(dot, dot)));
    QCOMPARE(TVrMatrix::DotRect(0, 1, 1, size).topLeft(),
             firstCell.topLeft() + QPoint(dot + TVrMatrix::kDotGap, dot + TVrMatrix::kDotGap));
}

void TestVrMatrix::dotsStayInsideAndApart()
{
    // The sizes include odd leftovers (300 × 31) and a tall widget (115 × 90), where centring must
    // still keep every dot inside.
    for (const QSize size : {QSize(114, 30), QSize(228, 60), QSize(300, 31), QSize(115, 90)}) {
        // The region that cells must stay within is inset by 2 * kBevelWidth on each side.
        const int bevels = 2 * TVrMatrix::kBevelWidth;
        const QRect inside = QRect(QPoint(0, 0), size).adjusted(bevels, bevels, -bevels, -bevels);
        QVERIFY(TVrMatrix::DotSize(size) > TVrMatrix::kDotGap);
        QRect previousCell;
        for (int cell = 0; cell < TVrMatrix::kCells; ++cell) {
            const QRect cellRect = TVrMatrix::CellRect(cell, size);
            QVERIFY2(inside.contains(cellRect), qPrintable(QString("%1 %2").arg(size.width()).arg(cell)));
            // one dot side between cells, wider than the gap between the dots of a cell
            if (cell > 0)
                QCOMPARE(cellRect.left() - previousCell.right() - 1, TVrMatrix::DotSize(size));
            previousCell = cellRect;
            for (int row = 0; row < kGlyphRows; ++row) {
                for (int column = 0; column < kGlyphColumns; ++column)
                    QVERIFY(cellRect.contains(TVrMatrix::DotRect(cell, column, row, size)));
            }
        }
    }
}

void TestVrMatrix::paintsLitAndUnlitDots()
{
    // At the design size, "1" lands in the rightmost cell, and cell 0 is blank.
    m_matrix->resize(TVrMatrix::kDesignWidth, TVrMatrix::kDesignHeight);
    m_matrix->SetColorOff(QColor(0x80, 0x00, 0x00));
    m_matrix->SetColorOn(QColor(0xFF, 0x00, 0x00));
    m_matrix->SetText("1");
    const QImage image = m_matrix->grab().toImage();
    const QSize size = m_matrix->size();

    // '1': the top row lights only the middle column
    const auto colourAt = [&](int cell, int column, int row) {
        // The centre of a dot's rectangle is sampled, so anti-aliased edges do not affect the
        // colour.
        return image.pixelColor(TVrMatrix::DotRect(cell, column, row, size).center());
    };
    QCOMPARE(colourAt(6, 2, 0), m_matrix->ColorOn());
    QCOMPARE(colourAt(6, 0, 0), m_matrix->ColorOff());
    QCOMPARE(colourAt(0, 2, 0), m_matrix->ColorOff());
    // between two cells the background shows
    const QRect first = TVrMatrix::CellRect(0, size);
    // The column just right of cell 0 lies in the space between cells, which is painted black.
    QCOMPARE(image.pixelColor(first.right() + 1, first.top()), QColor(Qt::black));
}

void TestVrMatrix::litColor_data()
{
    QTest::addColumn<QColor>("on");
    QTest::addColumn<QColor>("off");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QColor>("lit");

    const QColor cyan(0x00, 0xFF, 0xFF);
    const QColor navy(0x00, 0x00, 0x80);
    // A stale lit dot takes off + (on - off) / 3 in each channel. From navy to cyan, green is 0 +
    // 255 / 3 = 0x55 and blue is 128 + 127 / 3 ≈ 170 = 0xAA.
    QTest::newRow("live: the on colour") << cyan << navy << false << cyan;
    QTest::newRow("stale: a third of the way from off to on")
        << cyan << navy << true << QColor(0x00, 0x55, 0xAA);
    QTest::newRow("stale red on dark red")
        << QColor(0xFF, 0x00, 0x00) << QColor(0x80, 0x00, 0x00) << true << QColor(0xAA, 0x00, 0x00);
    // The same rule holds when on is darker than off: 0x90 - 0x60 / 3 = 144 - 32 = 112 = 0x70.
    QTest::newRow("stale, on darker than off")
        << QColor(0x30, 0x30, 0x30) << QColor(0x90, 0x90, 0x90) << true << QColor(0x70, 0x70, 0x70);
}

void TestVrMatrix::litColor()
{
    QFETCH(QColor, on);
    QFETCH(QColor, off);
    QFETCH(bool, stale);
    QFETCH(QColor, lit);
    QCOMPARE(TVrMatrix::LitColor(on, off, stale), lit);
}

// Stale, the lit dots take the dimmed colour and the unlit ones stay; the text stays. Setting
// the same state again neither signals nor repaints.
void TestVrMatrix::staleDimsLitDots()
{
    m_matrix->resize(TVrMatrix::kDesignWidth, TVrMatrix::kDesignHeight);
    m_matrix->SetColorOff(QColor(0x80, 0x00, 0x00));
    m_matrix->SetColorOn(QColor(0xFF, 0x00, 0x00));
    m_matrix->SetText("1");
    // The spy is set up before SetStale, so exactly one change is counted.
    QSignalSpy spy(m_matrix.get(), &TVrMatrix::StaleChanged);
    QVERIFY(!m_matrix->Stale());
    m_matrix->SetStale(true);
    QVERIFY(m_matrix->Stale());
    QCOMPARE(spy.count(), 1);
    const QImage image = m_matrix->grab().toImage();
    const QSize size = m_matrix->size();
    const auto colourAt = [&](int cell, int column, int row) {
        return image.pixelColor(TVrMatrix::DotRect(cell, column, row, size).center());
    };
    // Red on dark red dims to 128 + 127 / 3 ≈ 0xAA, while the unlit dot keeps the off colour.
    QCOMPARE(colourAt(6, 2, 0), QColor(0xAA, 0x00, 0x00));
    QCOMPARE(colourAt(6, 0, 0), m_matrix->ColorOff());
    QCOMPARE(m_matrix->ShownText(), QString("1"));

    PaintCounter counter;
    m_matrix->installEventFilter(&counter);
    // After the window is shown and first painted, the 50 ms wait lets pending paints pass before
    // the count is reset.
    m_matrix->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_matrix.get()));
    QTRY_VERIFY(counter.paints > 0);
    QTest::qWait(50);
    counter.paints = 0;
    // Setting the stale state it already has must neither emit nor repaint.
    m_matrix->SetStale(true);
    QVERIFY(!Repainted(counter));
    QCOMPARE(spy.count(), 1);
    // Back to live: one repaint, a second signal, and the lit dot returns to the on colour.
    m_matrix->SetStale(false);
    QVERIFY(Repainted(counter));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_matrix->grab().toImage().pixelColor(TVrMatrix::DotRect(6, 2, 0, size).center()),
             m_matrix->ColorOn());
}

bool TestVrMatrix::Repainted(PaintCounter &counter)
{
    return QTest::qWaitFor([&] { return counter.paints > 0; }, 300);
}

void TestVrMatrix::unchangedShownTextIsQuiet()
{
    m_matrix->resize(TVrMatrix::kDesignWidth, TVrMatrix::kDesignHeight);
    PaintCounter counter;
    m_matrix->installEventFilter(&counter);
    m_matrix->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_matrix.get()));
    QTRY_VERIFY(counter.paints > 0);
    QTest::qWait(50);
    QSignalSpy spy(m_matrix.get(), &TVrMatrix::TextChanged);

    counter.paints = 0;
    // The signal carries the shown text, upper-cased, not the text as set.
    m_matrix->SetText("abc");
    QVERIFY(Repainted(counter));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("ABC"));

    counter.paints = 0;
    // Text changes from "abc" to "ABC", but the shown text does not, so there is no signal and no
    // repaint, yet Text() still takes the new value.
    m_matrix->SetText("ABC");
    QVERIFY(!Repainted(counter));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_matrix->Text(), QString("ABC"));

    // differs only after the seventh character
    counter.paints = 0;
    m_matrix->SetText("1234567.1");
    QVERIFY(Repainted(counter));
    counter.paints = 0;
    // Both texts show as "1234567", so the second set is quiet and only Text() changes.
    m_matrix->SetText("1234567.9");
    QVERIFY(!Repainted(counter));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_matrix->Text(), QString("1234567.9"));
    QCOMPARE(m_matrix->ShownText(), QString("1234567"));
}

void TestVrMatrix::coloursRepaintOnlyWhenChanged()
{
    m_matrix->resize(TVrMatrix::kDesignWidth, TVrMatrix::kDesignHeight);
    m_matrix->SetColorOff(QColor(0x00, 0x80, 0x00));
    m_matrix->SetColorOn(QColor(0x00, 0xFF, 0x00));
    PaintCounter counter;
    m_matrix->installEventFilter(&counter);
    m_matrix->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_matrix.get()));
    QTRY_VERIFY(counter.paints > 0);
    QTest::qWait(50);

    counter.paints = 0;
    // Setting the colours to the values they already have must not repaint.
    m_matrix->SetColorOff(QColor(0x00, 0x80, 0x00));
    m_matrix->SetColorOn(QColor(0x00, 0xFF, 0x00));
    QVERIFY(!Repainted(counter));

    // The count is still 0, since no paint arrived above, so a change of the on colour alone must
    // cause a repaint.
    m_matrix->SetColorOn(QColor(0xFF, 0xFF, 0x00));
    QVERIFY(Repainted(counter));
    QCOMPARE(m_matrix->ColorOn(), QColor(0xFF, 0xFF, 0x00));
    counter.paints = 0;
    // A change of the off colour alone must also repaint.
    m_matrix->SetColorOff(QColor(0x80, 0x80, 0x00));
    QVERIFY(Repainted(counter));
    QCOMPARE(m_matrix->ColorOff(), QColor(0x80, 0x80, 0x00));
}

QTEST_MAIN(TestVrMatrix)
#include "tst_vrmatrix.moc"
