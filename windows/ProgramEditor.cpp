// The bench-program editor: its controls, the row buttons, and opening and saving through the
// program core.
#include "windows/ProgramEditor.h"

#include "base/ApplicationTitle.h"
#include "widgets/Guard.h"
#include "windows/ProgramDelegate.h"
#include "windows/ProgramModel.h"
#include "windows/MessageLine.h"
#include "windows/WindowFont.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The dialog opens as wide as its layout asks, which the table's minimum width sets, and this many
// pixels high whatever the number of rows.
constexpr int kInitialHeight = 380;
const char *const kFileFilter = "Bench programs (*.txt);;All files (*)";
const char *const kSuffix = "txt";
// the widest text each column shows, with room for the sort of numbers typed into it
const char *const kColumnSamples[] = {"settle  \u25BE", "99", "86400.25"};
// The vertical header must show step numbers of up to two digits.
const char *const kStepNumberSample = "99";
const char *const kFinalSample = "keep 99";   // room for "keep" and for what is typed after it
// Added to every measured width; half of it is added to the font's height for each row, so a
// 16-pixel font gives 24-pixel rows.
constexpr int kCellPadding = 16;

// The default open chooser; QFileDialog returns "" when the user cancels, which OpenClick takes as
// nothing to open.
QString chooseOpenFile(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open bench program"), folder,
                                        QLatin1String(kFileFilter));
}

// The default save chooser: it starts in the suggested file's folder with that file's name filled
// in, and adds ".txt" to a name typed without a suffix; "" when cancelled or nothing was chosen.
QString chooseSaveFile(QWidget *parent, const QString &suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Save bench program"), QFileInfo(suggested).absolutePath(),
                       QLatin1String(kFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QLatin1String(kSuffix));
    dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &spoken)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(spoken);
    // Enter belongs to the table's editors: no button is pressed by it
    b->setAutoDefault(false);
    return b;
}

// Callers from a button pass a null error, since the message line already shows the reason.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// createControls must run before bindHandlers, which connects to the controls it makes;
// setFileName then sets the caption and clears the modified flag, and updateButtons disables
// Remove and the moves while no row is current.
TProgramEditor::TProgramEditor(QWidget *parent)
    : QDialog(parent)
    , ChooseOpenFile(chooseOpenFile)
    , ChooseSaveFile(chooseSaveFile)
    , m_model(new TProgramModel(this))
{
    setObjectName(QStringLiteral("ProgramEditor"));
    setFont(WindowFont());
    createControls();
    bindHandlers();
    setFileName(QString());
    resize(sizeHint().width(), kInitialHeight);
    updateButtons();
}

TProgramEditor::~TProgramEditor()
{
    // the focused line loses focus while the base class destroys its children: this part is gone by then
    FinalEdit->disconnect(this);
}

void TProgramEditor::createControls()
{
    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setAccessibleName(QStringLiteral("Program steps"));
    Table->setModel(m_model);
    // Owned by the table, so it goes with it; m_delegate keeps it for Commit and its Refused
    // signal.
    m_delegate = new TProgramDelegate(Table);
    Table->setItemDelegate(m_delegate);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a cell open its editor with that key.
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    Table->setTabKeyNavigation(false);   // Tab leaves the table for the buttons
    QHeaderView *down = Table->verticalHeader();
    down->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    down->setSectionResizeMode(QHeaderView::Fixed);
    down->setDefaultSectionSize(Table->fontMetrics().height() + kCellPadding / 2);
    down->setMinimumWidth(down->fontMetrics().horizontalAdvance(QLatin1String(kStepNumberSample)) + kCellPadding);
    // Columns as wide as their widest text, headings in bold as the current column shows them;
    // the table as wide as its columns, so that the numbers stand beside their commands.
    QHeaderView *across = Table->horizontalHeader();
    QFont heading = across->font();
    heading.setBold(true);
    const QFontMetrics headingMetrics(heading);
    // The table's minimum width sums the vertical header, the frame on both sides, a vertical
    // scroll bar's width and every column, so no column is squeezed once rows outgrow the height.
    int width = down->minimumWidth() + 2 * Table->frameWidth()
                + Table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Table);
    for (int c = 0; c < TProgramModel::kColumnCount; ++c) {
        const int cell = Table->fontMetrics().horizontalAdvance(QString::fromUtf8(kColumnSamples[c]));
        const int title = headingMetrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString());
        // Each column is as wide as the wider of its sample text and its bold heading, plus the
        // padding.
        across->resizeSection(c, std::max(cell, title) + kCellPadding);
        width += across->sectionSize(c);
    }
    // Without this the last column would stretch and the measured widths would not hold.
    across->setStretchLastSection(false);
    Table->setMinimumWidth(width);

    AddButton = makeButton(this, "AddButton", QStringLiteral("&Add step"), QStringLiteral("Add step"));
    AddButton->setToolTip(QStringLiteral("A new hold below the current row (Insert)"));
    RemoveButton = makeButton(this, "RemoveButton", QStringLiteral("&Remove step"), QStringLiteral("Remove step"));
    RemoveButton->setToolTip(QStringLiteral("Removes the current row (Delete)"));
    UpButton = makeButton(this, "UpButton", QStringLiteral("Move &up"), QStringLiteral("Move up"));
    DownButton = makeButton(this, "DownButton", QStringLiteral("Move &down"), QStringLiteral("Move down"));
    OpenButton = makeButton(this, "OpenButton", QStringLiteral("&Open..."), QStringLiteral("Open"));
    OpenButton->setToolTip(QStringLiteral("Opens a program file, from %1/ at first").arg(QLatin1String(kProgramsFolder)));
    SaveButton = makeButton(this, "SaveButton", QStringLiteral("&Save..."), QStringLiteral("Save"));
    SaveButton->setToolTip(QStringLiteral("Writes the steps and the final set-point as shown, in %1/ at first. "
                                          "Comments of the file opened, and a settle after the last step, are not kept.")
                               .arg(QLatin1String(kProgramsFolder)));
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("&Close"), QStringLiteral("Close"));

    FinalEdit = new QLineEdit(this);
    FinalEdit->setObjectName(QStringLiteral("FinalEdit"));
    FinalEdit->setAccessibleName(QStringLiteral("Final set-point"));
    FinalEdit->setToolTip(QStringLiteral("Sent when the program ends or is stopped: a set-point 1 to 99 (1, the "
                                         "minimum, leaves the engine at rest), or keep to leave the last one"));
    FinalEdit->setFixedWidth(FinalEdit->fontMetrics().horizontalAdvance(QLatin1String(kFinalSample)) + kCellPadding);
    FinalEdit->setAlignment(Qt::AlignRight);
    // Before any program is shown this is the minimum set-point, kMinSetPoint.
    FinalEdit->setText(FinalWord(m_finalSetPoint));
    auto *finalLabel = new QLabel(QStringLiteral("&Final set-point:"), this);
    // The label's Alt+F moves the focus to the final set-point line.
    finalLabel->setBuddy(FinalEdit);
    auto *finalHint = new QLabel(QStringLiteral("1 to 99, or keep: sent when the program ends or is stopped"), this);

    Message = NewMessageLine(this);

    auto *rowButtons = new QVBoxLayout;
    for (QPushButton *b : {AddButton, RemoveButton, UpButton, DownButton})
        rowButtons->addWidget(b);
    rowButtons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(Table, 1);
    top->addLayout(rowButtons);
    auto *finalRow = new QHBoxLayout;
    finalRow->addWidget(finalLabel);
    finalRow->addWidget(FinalEdit);
    finalRow->addWidget(finalHint, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(OpenButton);
    bottom->addWidget(SaveButton);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(finalRow);
    layout->addWidget(Message);
    layout->addLayout(bottom);

    // Tab goes from the table down the row buttons, then to the final set-point and the bottom
    // buttons, in this order.
    const QList<QWidget *> order = {Table, AddButton, RemoveButton, UpButton, DownButton,
                                    FinalEdit, OpenButton, SaveButton, CloseButton};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TProgramEditor::bindHandlers()
{
    // Each row and file button runs its handler inside Guarded with the application title; Close
    // is connected directly.
    const auto bind = [this](QPushButton *button, std::function<void()> handler) {
        connect(button, &QPushButton::clicked, this,
                [handler] { Guarded(QLatin1String(kApplicationTitle), handler); });
    };
    bind(AddButton, [this] { AddStep(); });
    bind(RemoveButton, [this] { RemoveStep(); });
    bind(UpButton, [this] { MoveStep(-1); });
    bind(DownButton, [this] { MoveStep(1); });
    bind(OpenButton, [this] { OpenClick(); });
    bind(SaveButton, [this] { SaveClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    // keys of the table itself: an editor open in a cell takes them first
    auto *insert = new QShortcut(QKeySequence(Qt::Key_Insert), Table, nullptr, nullptr, Qt::WidgetShortcut);
    // Insert and Delete click the buttons, so they go through the same guarded handlers, and only
    // while the table itself has the focus.
    connect(insert, &QShortcut::activated, AddButton, &QPushButton::click);
    auto *remove = new QShortcut(QKeySequence::Delete, Table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, RemoveButton, &QPushButton::click);
    // Enter on a cell opens its editor, as F2 does
    connect(Table, &QAbstractItemView::activated, Table, qOverload<const QModelIndex &>(&QAbstractItemView::edit));

    connect(m_delegate, &TProgramDelegate::Refused, this, &TProgramEditor::refused);
    // editingFinished comes on Enter or when the line loses the focus; a refused text stays in the
    // line and m_finalSetPoint keeps its old value.
    connect(FinalEdit, &QLineEdit::editingFinished, this, [this] {
        const QString why = takeFinal();
        if (!why.isEmpty())
            refused(why);
    });

    // Every change of the model marks the window modified, and Remove, Up and Down follow the new
    // row count.
    const auto changed = [this] {
        setWindowModified(true);
        updateButtons();
    };
    connect(m_model, &QAbstractItemModel::dataChanged, this, changed);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(Table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
}

// The table is changed only after the parse succeeds, so a failed open leaves rows, final
// set-point and file name as they were.
bool TProgramEditor::LoadFile(const QString &path, QString *error)
{
    const TProgramParse parse = LoadProgram(path);
    if (!parse.Ok) {
        ShowMessage(Message, QStringLiteral("Not opened: ") + parse.Error, true);
        setError(error, parse.Error);
        return false;
    }
    showProgram(parse.Program);
    // This must follow showProgram: SetRows resets the model, which marks the window modified, and
    // setFileName clears that mark again.
    setFileName(path);
    makeCurrent(0);
    const int steps = int(parse.Program.Steps.size());
    // For example "Opened p.txt: 1 step" or "Opened p.txt: 3 steps".
    ShowMessage(Message, QStringLiteral("Opened %1: %2 %3").arg(path).arg(steps).arg(steps == 1 ? "step" : "steps"), false);
    return true;
}

// The typed text is taken first so that Program() sees what an open editor and the final line
// hold; then CheckProgram judges it; only then is the file written.
bool TProgramEditor::SaveFile(const QString &path, QString *error)
{
    const QString typed = takeTypedText();
    if (!typed.isEmpty()) {
        setError(error, typed);
        return false;
    }
    const TBenchProgram program = Program();
    if (!canRun(program, error))
        return false;
    QString why;
    if (!SaveProgram(path, program, &why)) {
        const QString text = QStringLiteral("cannot write %1: %2").arg(path, why);
        ShowMessage(Message, QStringLiteral("Not saved: ") + text, true);
        setError(error, text);
        return false;
    }
    // The saved file becomes the shown one, and the modified mark is cleared.
    setFileName(path);
    ShowMessage(Message, QStringLiteral("Saved %1").arg(path), false);
    emit Saved(path);
    return true;
}

// Steps come from the model's rows and the final set-point from m_finalSetPoint, not from
// FinalEdit's text, which counts only once takeFinal has read it.
TBenchProgram TProgramEditor::Program() const
{
    TBenchProgram program = ProgramOfRows(m_model->Rows());
    program.FinalSetPoint = m_finalSetPoint;
    // max-setpoint and gains have no control of their own: kept as the file gave them
    program.MaxSetPoint = m_shown.MaxSetPoint;
    program.Kp = m_shown.Kp;
    program.Ki = m_shown.Ki;
    return program;
}

// The modelReset of SetRows marks the window modified, and the file name is left alone, so the
// program counts as changed from its file.
void TProgramEditor::SetProgram(const TBenchProgram &program)
{
    showProgram(program);
    makeCurrent(0);
    ShowMessage(Message, QString(), false);
}

// With no current row the step goes after the last one: in an empty table current is -1 and the
// new row is 0; with 3 rows and none current it is row 3.
void TProgramEditor::AddStep()
{
    const int current = Table->currentIndex().isValid() ? Table->currentIndex().row() : m_model->rowCount() - 1;
    const int row = current + 1;
    m_model->InsertRow(row, NewRowAfter(m_model->Rows(), current));
    makeCurrent(row);
}

// Removing the last of 3 rows (row 2) makes row 1 current; removing the only row gives -1, which
// makeCurrent ignores.
void TProgramEditor::RemoveStep()
{
    const QModelIndex current = Table->currentIndex();
    if (!current.isValid())
        return;
    m_model->RemoveRow(current.row());
    makeCurrent(std::min(current.row(), m_model->rowCount() - 1));
}

// The current row follows the step only when MoveRow reports that it moved it.
void TProgramEditor::MoveStep(int by)
{
    const QModelIndex current = Table->currentIndex();
    if (current.isValid() && m_model->MoveRow(current.row(), by))
        makeCurrent(current.row() + by);
}

// Unsaved changes are confirmed before the chooser opens; a failed load reports through the
// message line.
void TProgramEditor::OpenClick()
{
    if (!mayDiscardChanges())
        return;
    const QString path = ChooseOpenFile(this, startFolder());
    if (!path.isEmpty())
        LoadFile(path, nullptr);
}

// A text still typed, or a program CheckProgram refuses, stops the save before any dialog; both
// show their reason.
void TProgramEditor::SaveClick()
{
    // a program that cannot run is refused before the user picks a file for it
    if (!takeTypedText().isEmpty() || !canRun(Program(), nullptr))
        return;
    // The programs folder is made under the current directory so the chooser can start in it.
    QDir().mkpath(QDir::current().absoluteFilePath(QLatin1String(kProgramsFolder)));
    // A new program suggests kNewFileName in the start folder; a program from a file suggests that
    // file again.
    const QString suggested = m_fileName.isEmpty()
                                  ? QDir(startFolder()).absoluteFilePath(QLatin1String(kNewFileName))
                                  : QFileInfo(m_fileName).absoluteFilePath();
    const QString path = ChooseSaveFile(this, suggested);
    if (!path.isEmpty())
        SaveFile(path, nullptr);
}

// The steps live in the model, so m_shown keeps only the program-wide values, which Program()
// copies back.
void TProgramEditor::showProgram(const TBenchProgram &program)
{
    m_model->SetRows(RowsOfProgram(program));
    m_shown = program;
    m_shown.Steps.clear();
    m_finalSetPoint = program.FinalSetPoint;
    FinalEdit->setText(FinalWord(m_finalSetPoint));
}

QString TProgramEditor::takeTypedText()
{
    // A key that presses a button (Alt+S) leaves a cell editor open and its text not yet taken;
    // a text refused stays there, whether the focus went elsewhere or not.
    QString why;
    // indexWidget gives the editor open on the current cell, if any.
    if (QWidget *editor = Table->indexWidget(Table->currentIndex()))
        why = m_delegate->Commit(editor);
    // The final line is read only when the cell's text was taken, so at most one reason is shown.
    if (why.isEmpty())
        why = takeFinal();
    if (!why.isEmpty())
        ShowMessage(Message, QStringLiteral("Not saved: ") + why, true);
    return why;
}

// A refused text leaves m_finalSetPoint as it was; a text that reads marks the window modified
// only if the value differs.
QString TProgramEditor::takeFinal()
{
    int value = m_finalSetPoint;
    const QString why = ReadFinalText(FinalEdit->text(), &value);
    if (!why.isEmpty())
        return why;
    // The line now shows the value as FinalWord writes it.
    FinalEdit->setText(FinalWord(value));   // as the file will hold it
    if (value != m_finalSetPoint) {
        m_finalSetPoint = value;
        setWindowModified(true);
    }
    return {};
}

void TProgramEditor::refused(const QString &why)
{
    ShowMessage(Message, QStringLiteral("Not taken: ") + why, true);
}

// StepOfFault takes the step from the fault's text and RowOfStep finds its row; when there is no
// such row (-1), the current row stays.
bool TProgramEditor::canRun(const TBenchProgram &program, QString *error)
{
    const QString fault = CheckProgram(program);
    if (fault.isEmpty())
        return true;
    const int row = RowOfStep(m_model->Rows(), StepOfFault(fault));
    if (row >= 0)
        makeCurrent(row);
    ShowMessage(Message, QStringLiteral("Not saved: ") + fault, true);
    setError(error, fault);
    return false;
}

// An empty table, or one not modified, is dropped without asking; the question's default answer
// keeps the steps.
bool TProgramEditor::mayDiscardChanges()
{
    if (!isWindowModified() || m_model->rowCount() == 0)
        return true;
    // The caption shown in the box drops the "[*]" placeholder that setWindowModified uses.
    QMessageBox box(QMessageBox::Question, windowTitle().remove(QStringLiteral("[*]")),
                    QStringLiteral("The steps shown are not saved."), QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(QStringLiteral("Open another program and lose them?"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Discard;
}

void TProgramEditor::setFileName(const QString &path)
{
    m_fileName = path;
    // For example the caption becomes "Bench program - p.txt[*]", or "Bench program[*]" with no
    // file.
    const QString shown = path.isEmpty() ? QString() : QStringLiteral(" - ") + QFileInfo(path).fileName();
    setWindowTitle(QLatin1String(kCaption) + shown + QStringLiteral("[*]"));
    setWindowModified(false);
}

// A row out of range is ignored; the current column is kept, and column 0 is used when nothing is
// current.
void TProgramEditor::makeCurrent(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int column = Table->currentIndex().isValid() ? Table->currentIndex().column() : 0;
    Table->setCurrentIndex(m_model->index(row, column));
    Table->scrollTo(Table->currentIndex());
    updateButtons();
}

// With 3 rows and row 2 current, Remove and Up are enabled and Down is not; with no current row
// all three are disabled.
void TProgramEditor::updateButtons()
{
    const QModelIndex current = Table->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    RemoveButton->setEnabled(row >= 0);
    UpButton->setEnabled(row > 0);
    DownButton->setEnabled(row >= 0 && row < m_model->rowCount() - 1);
}

// A file's folder is taken even when it lies outside the programs folder.
QString TProgramEditor::startFolder() const
{
    if (!m_fileName.isEmpty())
        return QFileInfo(m_fileName).absolutePath();
    return QDir::current().absoluteFilePath(QLatin1String(kProgramsFolder));
}
