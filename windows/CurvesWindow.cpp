// The characteristic curves window.
#include "windows/CurvesWindow.h"

#include "windows/CurvesPlot.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

const QSize kFirstSize(820, 640);

// Shown to be read: three decimals at most, no trailing zeros (the CSV saved keeps every digit).
constexpr int kShownDecimals = 3;

// Examples: 2.5 gives "2.500", then "2.5"; 3.0 gives "3"; -0.0004 gives "-0.000", then "-0", shown
// as "0".
QString shown(double v)
{
    QString text = QString::number(v, 'f', kShownDecimals);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// A missing reading shows as an empty cell.
QString cell(const std::optional<double> &v)
{
    return v ? shown(*v) : QString();
}

} // namespace

TCurvesWindow::TCurvesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CurvesWindow"));
    setWindowTitle(tr(kCaption));
    auto *layout = new QVBoxLayout(this);
    auto *controls = new QHBoxLayout;
    m_xBox = new QComboBox(this);
    m_xBox->setObjectName(QStringLiteral("CurvesX"));
    // Items go in enum order: X(), Y() and SetAxes turn an index into a TCurveX or TCurveY and
    // back.
    m_xBox->addItem(CurveAxisTitle(TCurveX::Setpoint));
    m_xBox->addItem(CurveAxisTitle(TCurveX::RpmMean));
    m_yBox = new QComboBox(this);
    m_yBox->setObjectName(QStringLiteral("CurvesY"));
    for (int y = 0; y < kCurveYCount; ++y)
        m_yBox->addItem(CurveAxisTitle(TCurveY(y)));
    // Set before the boxes are connected, so it triggers no redraw; the single refresh at the end
    // draws once.
    m_yBox->setCurrentIndex(int(TCurveY::RPM));
    m_save = new QPushButton(tr("Save..."), this);
    m_save->setObjectName(QStringLiteral("CurvesSave"));
    m_save->setToolTip(tr("Save as PNG, PDF or CSV, by the extension"));
    controls->addWidget(new QLabel(tr("X:"), this));
    controls->addWidget(m_xBox);
    controls->addWidget(new QLabel(tr("Y:"), this));
    controls->addWidget(m_yBox);
    controls->addStretch(1);
    controls->addWidget(m_save);
    layout->addLayout(controls);

    auto *split = new QSplitter(Qt::Vertical, this);
    m_plot = new QCustomPlot(split);
    m_plot->setObjectName(QStringLiteral("CurvesPlot"));
    m_plot->setMinimumHeight(240);
    m_table = new QTableView(split);
    m_table->setObjectName(QStringLiteral("CurvesTable"));
    m_model = new QStandardItemModel(this);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The plot gets three parts of the height and the table one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    // A SetAxes call that changes both boxes redraws twice, once for each index that changes.
    connect(m_xBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &TCurvesWindow::refresh);
    connect(m_yBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &TCurvesWindow::refresh);
    connect(m_save, &QPushButton::clicked, this, &TCurvesWindow::saveAs);
    resize(kFirstSize);
    // With no tables yet this draws an empty plot and a table of headers only.
    refresh();
}

// A file that fails to read does not stop the others. *why must point to a string; it is set to
// empty when every file is read.
bool TCurvesWindow::AddFiles(const QStringList &files, QString *why)
{
    QStringList errors;
    for (const QString &file : files) {
        TStepsTable table;
        QString reason;
        if (ReadStepsFile(file, &table, &reason))
            m_tables.append(table);
        else
            errors << reason;
    }
    if (!m_tables.isEmpty()) {
        const QString first = QFileInfo(m_tables.first().Path).fileName();
        // The title names the first table ever added. Example: three tables gives "Curves: a.txt
        // and 2 more".
        setWindowTitle(m_tables.size() == 1 ? tr("%1: %2").arg(tr(kCaption), first)
                                            : tr("%1: %2 and %3 more").arg(tr(kCaption), first).arg(m_tables.size() - 1));
    }
    refresh();
    *why = errors.join(u'\n');
    return errors.isEmpty();
}

void TCurvesWindow::SetAxes(TCurveX x, TCurveY y)
{
    m_xBox->setCurrentIndex(int(x));
    m_yBox->setCurrentIndex(int(y));
}

TCurveX TCurvesWindow::X() const
{
    return TCurveX(m_xBox->currentIndex());
}

TCurveY TCurvesWindow::Y() const
{
    return TCurveY(m_yBox->currentIndex());
}

// Every curve is made again from its table on each change; m_curves keeps the order of m_tables,
// which gives the run numbers and colours shared by plot and table.
void TCurvesWindow::refresh()
{
    m_curves.clear();
    for (const TStepsTable &table : std::as_const(m_tables))
        m_curves.append(MakeCurve(table, X(), Y()));
    DrawCurves(m_plot, m_curves, X(), Y());

    // clear() also drops the header labels, so they are set again for the present axes.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({tr("Run"), tr("Step"), CurveAxisTitle(X()), CurveAxisTitle(Y()), tr("min"), tr("max")});
    for (int run = 0; run < m_curves.size(); ++run) {
        for (const TCurvePoint &p : m_curves.at(run).Points) {
            QList<QStandardItem *> row;
            auto *name = new QStandardItem(QStringLiteral("%1 %2").arg(run + 1).arg(m_curves.at(run).Name));
            // The colour swatch ties the row to its line on the plot.
            name->setData(CurveColor(run), Qt::DecorationRole);
            row << name << new QStandardItem(QString::number(p.Step)) << new QStandardItem(shown(p.X))
                << new QStandardItem(shown(p.Y)) << new QStandardItem(cell(p.Min))
                << new QStandardItem(cell(p.Max));
            m_model->appendRow(row);
        }
    }
    m_table->resizeColumnsToContents();
}

bool TCurvesWindow::Save(const QString &path, QString *why) const
{
    // The suffix is lowered, so "curves.PNG" saves as a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("csv")) {
        bytes = CurvesCsv(m_curves, X(), Y());
    } else if (suffix == QLatin1String("png")) {
        // The buffer writes straight into bytes, which are written to the file only at the end.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Zero width and height take the plot's present size; kPictureScale doubles its pixels.
        if (!m_plot->toPixmap(0, 0, kPictureScale).save(&buffer, "PNG")) {
            *why = tr("Cannot make a PNG picture of the curves");
            return false;
        }
    } else if (suffix == QLatin1String("pdf")) {
        // QCustomPlot writes a PDF only to a file of its own choosing
        QTemporaryFile pdf;
        if (!pdf.open() || !m_plot->savePdf(pdf.fileName())) {
            *why = tr("Cannot make a PDF of the curves: %1").arg(pdf.errorString());
            return false;
        }
        // The open handle is still at the start, so readAll takes what savePdf wrote through the
        // file name; the temporary file is removed when pdf goes out of scope.
        bytes = pdf.readAll();
    } else {
        *why = tr("%1: save as .png, .pdf or .csv").arg(path);
        return false;
    }
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a short write or a failed commit leaves any
    // earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = tr("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void TCurvesWindow::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save curves"), QString(),
                                                      tr("PNG picture (*.png);;PDF (*.pdf);;CSV (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString why;
    if (!Save(path, &why))
        QMessageBox::warning(this, tr(kCaption), why);
}
