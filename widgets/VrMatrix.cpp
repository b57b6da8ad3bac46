// LED-matrix read-out.
#include "widgets/VrMatrix.h"

#include "widgets/MatrixFont.h"

#include <QAccessible>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <utility>

namespace {

const QColor kBackground(Qt::black);
constexpr int kStaleShareOfOn = 3;   // a stale lit dot is off + (on - off) / this

QRect InnerRect(QSize size)
{
    // Room for two bevels: the raised outer one and the sunken inner one that paintUnlit draws,
    // each kBevelWidth wide.
    const int b = 2 * TVrMatrix::kBevelWidth;
    return QRect(QPoint(0, 0), size).adjusted(b, b, -b, -b);
}

int CellWidth(int dot)
{
    // Five dots and four gaps between them; CellHeight is the same for seven rows.
    return kGlyphColumns * dot + (kGlyphColumns - 1) * TVrMatrix::kDotGap;
}

int CellHeight(int dot)
{
    return kGlyphRows * dot + (kGlyphRows - 1) * TVrMatrix::kDotGap;
}

} // namespace

TVrMatrix::TVrMatrix(QWidget *parent) : QWidget(parent) {}

QString TVrMatrix::Text() const
{
    return m_text;
}

void TVrMatrix::SetText(const QString &text)
{
    // The full text is kept as given, so Text() returns it even when only part of it is shown.
    m_text = text;
    const QString shown = ShownTextOf(text);
    // A change beyond kCells characters, or one of letter case only, leaves the display as it is:
    // no repaint, event or signal.
    if (shown == m_shown)
        return;
    const QString before = std::exchange(m_shown, shown);
    update();
    // AT-SPI turns a text update into text-changed delete and insert, which Orca reads
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, m_shown);
        QAccessible::updateAccessibility(&changed);
    }
    emit TextChanged(m_shown);
}

QString TVrMatrix::ShownText() const
{
    return m_shown;
}

QString TVrMatrix::ShownTextOf(const QString &text)
{
    // upper-case first: a few characters grow when upper-cased
    return text.toUpper().left(kCells);
}

QColor TVrMatrix::ColorOff() const
{
    return m_colorOff;
}

void TVrMatrix::SetColorOff(const QColor &color)
{
    if (color == m_colorOff)
        return;
    m_colorOff = color;
    // Clearing the cached pixmap makes the next paint redraw the unlit dots in the new colour; the
    // lit colour is not cached, so SetColorOn only repaints.
    m_unlit = QPixmap();
    update();
}

QColor TVrMatrix::ColorOn() const
{
    return m_colorOn;
}

void TVrMatrix::SetColorOn(const QColor &color)
{
    if (color == m_colorOn)
        return;
    m_colorOn = color;
    update();
}

bool TVrMatrix::Stale() const
{
    return m_stale;
}

void TVrMatrix::SetStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    // Only the colour of the lit dots depends on staleness.
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    emit StaleChanged(stale);
}

QColor TVrMatrix::LitColor(const QColor &on, const QColor &off, bool stale)
{
    if (!stale)
        return on;
    // Integer division truncates; for example, off 0 and on 255 give 0 + 255 / 3 = 85, and off 200
    // with on 50 gives 200 + (-150) / 3 = 150. Alpha is not carried over.
    const auto part = [](int from, int to) { return from + (to - from) / kStaleShareOfOn; };
    return QColor(part(off.red(), on.red()), part(off.green(), on.green()),
                  part(off.blue(), on.blue()));
}

QSize TVrMatrix::sizeHint() const
{
    return QSize(kDesignWidth, kDesignHeight);
}

int TVrMatrix::DotSize(QSize size)
{
    const QRect inner = InnerRect(size);
    // kCells cells of kGlyphColumns dots and kCells - 1 cell gaps of one dot side each
    const int byWidth = (inner.width() - kCells * (kGlyphColumns - 1) * kDotGap)
                        / (kCells * kGlyphColumns + kCells - 1);
    // For example, an inner height of 60 with a gap of 1 gives (60 - 6) / 7 = 7.
    const int byHeight = (inner.height() - (kGlyphRows - 1) * kDotGap) / kGlyphRows;
    // Taking the smaller keeps the dots square and the whole block inside; a box too small gives
    // 0.
    return std::max(0, std::min(byWidth, byHeight));
}

QRect TVrMatrix::CellRect(int cell, QSize size)
{
    const QRect inner = InnerRect(size);
    const int dot = DotSize(size);
    const int blockWidth = kCells * CellWidth(dot) + (kCells - 1) * dot;
    // The block is centred in the inner area, and the odd pixel of an uneven leftover goes to the
    // right or bottom.
    const int left = inner.left() + (inner.width() - blockWidth) / 2;
    const int top = inner.top() + (inner.height() - CellHeight(dot)) / 2;
    return QRect(left + cell * (CellWidth(dot) + dot), top, CellWidth(dot), CellHeight(dot));
}

QRect TVrMatrix::DotRect(int cell, int column, int row, QSize size)
{
    const int dot = DotSize(size);
    const QRect cellRect = CellRect(cell, size);
    return QRect(cellRect.left() + column * (dot + kDotGap), cellRect.top() + row * (dot + kDotGap), dot,
                 dot);
}

QChar TVrMatrix::CellCharacter(const QString &shownText, int cell)
{
    // The text is right-aligned: with 3 shown characters, the last 3 cells hold them and every
    // cell before them is given a space.
    const qsizetype index = cell - (kCells - shownText.size());
    if (cell < 0 || cell >= kCells || index < 0 || index >= shownText.size())
        return QLatin1Char(' ');
    return shownText.at(index);
}

bool TVrMatrix::DotLit(const QString &shownText, int cell, int column, int row)
{
    if (column < 0 || column >= kGlyphColumns)
        return false;
    const quint8 bits = MatrixGlyphRow(CellCharacter(shownText, cell), row);
    // Column 0 reads bit 4 and column 4 reads bit 0.
    return (bits >> (kGlyphColumns - 1 - column)) & 1;
}

void TVrMatrix::paintUnlit(QPainter &painter) const
{
    const QRect inner = rect().adjusted(kBevelWidth, kBevelWidth, -kBevelWidth, -kBevelWidth);
    // The raised outer bevel covers the whole widget; the sunken inner one sits inside it.
    qDrawShadePanel(&painter, rect(), palette(), false, kBevelWidth);
    qDrawShadePanel(&painter, inner, palette(), true, kBevelWidth);
    painter.fillRect(InnerRect(size()), kBackground);
    // With no room for dots, only the bevels and the background are drawn.
    if (DotSize(size()) == 0)
        return;
    for (int cell = 0; cell < kCells; ++cell) {
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int column = 0; column < kGlyphColumns; ++column)
                painter.fillRect(DotRect(cell, column, row, size()), m_colorOff);
        }
    }
}

void TVrMatrix::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The unlit layer is rebuilt after a resize, a change of device pixel ratio, or SetColorOff
    // clearing it.
    if (m_unlit.isNull() || m_unlit.size() != size() * ratio) {
        m_unlit = QPixmap(size() * ratio);
        // The pixmap has physical size, but with this ratio set, paintUnlit works in the same
        // logical coordinates as the widget.
        m_unlit.setDevicePixelRatio(ratio);
        QPainter unlitPainter(&m_unlit);
        paintUnlit(unlitPainter);
    }
    QPainter painter(this);
    // The cached layer already holds every dot in the off colour; the lit dots are painted over
    // it.
    painter.drawPixmap(0, 0, m_unlit);
    if (DotSize(size()) == 0)
        return;
    const QColor lit = LitColor(m_colorOn, m_colorOff, m_stale);
    // Cells before the text are not visited, so they keep what the unlit layer shows.
    for (int cell = kCells - int(m_shown.size()); cell < kCells; ++cell) {
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int column = 0; column < kGlyphColumns; ++column) {
                if (DotLit(m_shown, cell, column, row))
                    painter.fillRect(DotRect(cell, column, row, size()), lit);
            }
        }
    }
}
