// The safety-limits dialog: its grid of fields, loading and saving through the limits core.
#include "windows/LimitsDialog.h"

#include "base/ApplicationTitle.h"
#include "widgets/Guard.h"
#include "base/TextFile.h"
#include "windows/MessageLine.h"
#include "windows/WindowFont.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The message's least width in pixels.
constexpr int kMessageWidth = 300;            // the message wraps rather than widening the dialog
// Most characters a field takes from typing.
constexpr int kFieldTypingLimit = 24;

// An empty field: no limit, or the default time, which the field's placeholder shows.
const char *const kNoLimit = "none";

// One column of the grid per limit field; kColumns is indexed by TLimitField, so its order must
// match the enum's.
struct FieldColumn
{
    const char *Name;          // of the field's object: "EditRPMMax"
    const char *Heading;
    const char *Spoken;        // after the channel's name: "RPM max"
    const char *ToolTip;
    // Used only to size the field: its advance, widened by a quarter.
    const char *Sample;        // the widest text the field is sized for
};
const FieldColumn kColumns[kLimitFieldCount] = {
    {"Min", "Min", "min", "The lowest reading allowed; empty: no lower limit", "-12345.678"},
    {"Max", "Max", "max", "The highest reading allowed; empty: no upper limit", "-12345.678"},
    {"Hold", "Hold (ms)", "hold (ms)", "How long a reading may stay beyond a limit before it trips", "86400000"},
    {"Stale", "Stale (ms)", "stale (ms)",
     "While a program runs, how long a limited channel may go without a reading: then its limit "
     "cannot act, and the program ends at set-point 1",
     "86400000"},
};
// Indexed by TChannel, one tip per channel.
const char *const kChannelTips[kChannelCount] = {"Volts", "Amps", "Revolutions per minute", "Degrees Celsius"};

} // namespace

TLimitsDialog::TLimitsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LimitsDialog"));
    setWindowTitle(QLatin1String(kCaption));
    setFont(WindowFont());
    createControls();
}

TLimitsDialog::~TLimitsDialog() = default;

void TLimitsDialog::createControls()
{
    auto *intro = new QLabel(QStringLiteral("A reading beyond a limit for longer than its hold time stops the "
                                            "program and sends the lowest set-point; so does, while a program "
                                            "runs, a limited channel without readings for its stale time."),
                             this);
    intro->setWordWrap(true);

    // The default texts serve only as placeholders; an empty default shows "none" instead.
    const TLimitTexts defaults = TextsOfLimits(TSafetyLimits());
    auto *grid = new QGridLayout;
    for (int f = 0; f < kLimitFieldCount; ++f) {
        auto *heading = new QLabel(QLatin1String(kColumns[f].Heading), this);
        heading->setToolTip(QLatin1String(kColumns[f].ToolTip));
        heading->setAlignment(Qt::AlignCenter);
        // Headings take row 0 from column 1 on, since column 0 holds the channel names.
        grid->addWidget(heading, 0, f + 1);
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const QString name = QLatin1String(Channels[ch].Name);
        auto *label = new QLabel(name, this);
        label->setToolTip(QLatin1String(kChannelTips[ch]));
        grid->addWidget(label, ch + 1, 0);
        // created row by row: the keyboard goes across, then down
        for (int f = 0; f < kLimitFieldCount; ++f) {
            const FieldColumn &c = kColumns[f];
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("Edit") + name + QLatin1String(c.Name));
            edit->setAccessibleName(name + QLatin1Char(' ') + QLatin1String(c.Spoken));
            const QString byDefault = defaults.Text[ch][f];
            edit->setPlaceholderText(byDefault.isEmpty() ? QLatin1String(kNoLimit) : byDefault);
            edit->setToolTip(QLatin1String(c.ToolTip));
            edit->setMaxLength(kFieldTypingLimit);
            edit->setAlignment(Qt::AlignRight);
            const QMargins m = edit->textMargins();
            // For a sample 80 pixels wide the field gets 80 * 5 / 4 = 100 pixels plus its left and
            // right text margins.
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1String(c.Sample)) * 5 / 4 + m.left()
                                  + m.right());
            grid->addWidget(edit, ch + 1, f + 1);
            Edits[ch][f] = edit;
        }
    }
    // The stretch goes to the column after the last field, so extra width opens to the right of
    // the grid rather than widening the fields.
    grid->setColumnStretch(kLimitFieldCount, 1);

    Message = NewMessageLine(this);
    Message->setMinimumWidth(kMessageWidth);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    Buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    // Ok runs OkClick inside Guarded with the application title, and the dialog closes only when
    // OkClick accepts; Cancel rejects at once and saves nothing.
    connect(Buttons, &QDialogButtonBox::accepted, this,
            [this] { Guarded(QLatin1String(kApplicationTitle), [this] { OkClick(); }); });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addWidget(Message);
    layout->addStretch(1);
    layout->addWidget(Buttons);
    // The dialog cannot be made smaller than its layout needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

// m_file is kept for Accept to write to; m_limits takes the load's limits whatever the status.
void TLimitsDialog::Load(const QString &file)
{
    m_file = file;
    const TLimitsLoad load = LoadSafetyLimits(file);
    m_limits = load.Limits;
    // In every status but NotInForce the fields show the loaded limits, and the message is not
    // marked as a fault.
    if (load.Status != TLimitsStatus::NotInForce) {
        fillFields(TextsOfLimits(load.Limits));
        ShowMessage(Message, load.Message, false);
        return;
    }
    QString why;
    // For a file that is not in force the raw bytes are read again, up to kMaxLimitsFileSize, so
    // what they hold can be mended; if they cannot be read the fields get the default texts.
    const std::optional<QByteArray> bytes = ReadSmallFile(file, kMaxLimitsFileSize, &why);
    fillFields(bytes ? TextsOfLimitsFile(*bytes) : TextsOfLimits(TSafetyLimits()));
    ShowMessage(Message, load.Message + QStringLiteral(".\nOk writes what is shown here into the file."), true);
}

bool TLimitsDialog::Accept(QString *error)
{
    const TLimitsRead read = LimitsOfTexts(texts());
    QString fault = read.Error;
    // m_limits changes only after the file was written; a failed write keeps the fields and focus
    // as they are.
    if (read.Ok) {
        QString why;
        if (SaveSafetyLimits(m_file, read.Limits, &why)) {
            m_limits = read.Limits;
            ShowMessage(Message, QStringLiteral("Saved %1: %2").arg(m_file, SafetyLimitsSummary(m_limits)), false);
            return true;
        }
        fault = QStringLiteral("cannot write %1: %2").arg(m_file, why);
    } else {
        // Channel and Field are set whenever the read failed, so they index a real field; it gets
        // focus with its text selected.
        QLineEdit *edit = Edits[read.Channel][read.Field];
        edit->setFocus();
        edit->selectAll();
    }
    ShowMessage(Message, QStringLiteral("Not saved: ") + fault, true);
    if (error)
        *error = fault;
    return false;
}

void TLimitsDialog::OkClick()
{
    // On failure the dialog stays open with the reason shown.
    if (Accept(nullptr))
        accept();
}

TLimitTexts TLimitsDialog::texts() const
{
    TLimitTexts texts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int f = 0; f < kLimitFieldCount; ++f)
            texts.Text[ch][f] = Edits[ch][f]->text();
    }
    return texts;
}

void TLimitsDialog::fillFields(const TLimitTexts &texts)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int f = 0; f < kLimitFieldCount; ++f) {
            Edits[ch][f]->setText(texts.Text[ch][f]);
            // A long value shows its start rather than its end.
            Edits[ch][f]->setCursorPosition(0);
        }
    }
}
