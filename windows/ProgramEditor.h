// The bench-program editor: a table of the program's lines (hold, ramp, settle) to add, remove,
// reorder and edit, and under it the final set-point, opened from and saved to program files
// through the core, which says why a file does not read or a program cannot run. What is typed
// is read as the file reads it; a text that does not read is refused with the reason, and
// nothing is saved while it is shown.
#pragma once

#include "programs/BenchProgram.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TProgramDelegate;
class TProgramModel;

class TProgramEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Bench program";
    static constexpr const char *kProgramsFolder = ::kProgramsFolder;
    static constexpr const char *kNewFileName = "program.txt";

    // Asks the user for a file: given the window and the suggested file or folder, returns the
    // chosen path, or "" when the user cancelled.
    using TFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;

    explicit TProgramEditor(QWidget *parent = nullptr);
    ~TProgramEditor() override;

    // The controls.
    QTableView *Table;
    QPushButton *AddButton, *RemoveButton, *UpButton, *DownButton;
    QPushButton *OpenButton, *SaveButton, *CloseButton;
    // The final line: a set-point 1 to 99, or "keep"; the minimum, 1, writes no line.
    QLineEdit *FinalEdit;
    // Under the table: why a file was not opened or saved, or a typed text not taken, or what was
    // done.
    QLabel *Message;

    // Where Open... and Save... get their file: file dialogs, unless a test gives its own.
    TFileChooser ChooseOpenFile;
    TFileChooser ChooseSaveFile;

    // Shows the program of a file. A file the parser refuses leaves the table as it was and
    // *error (also shown) is the parser's "FILE:LINE: what".
    bool LoadFile(const QString &path, QString *error);
    // Writes the program shown, with what a cell editor still open and the final set-point hold.
    // A text there that does not read is not saved: *error (also shown) is why ("seconds \"1,5\"
    // is not a number"). One CheckProgram refuses is not written: *error (also shown) is its
    // fault ("step 3: ..."), numbered as the table numbers steps, and that step is made current.
    // Emits Saved on success.
    bool SaveFile(const QString &path, QString *error);

    // The program of the rows and the final set-point; what a cell editor still open holds
    // counts once it closes, and the final set-point's text once it is taken (Enter, Save).
    TBenchProgram Program() const;
    // Shows a program; the file name stays, and the program counts as changed from its file.
    void SetProgram(const TBenchProgram &program);
    // The file last opened or saved, as it was given; "" before any.
    QString FileName() const { return m_fileName; }

    // Button handlers. Add puts a new step below the current row; Remove and Move act on the
    // current row and keep it current.
    void AddStep();
    void RemoveStep();
    void MoveStep(int by);
    void OpenClick();
    void SaveClick();

signals:
    void Saved(const QString &path);

private:
    void createControls();
    // Shows a program and its final set-point.
    void showProgram(const TBenchProgram &program);
    // Takes what an open cell editor and the final set-point hold, before a save: "" when both
    // were taken, otherwise why not, also shown as why nothing is saved.
    QString takeTypedText();
    // Takes the final set-point's text, written again as the file will hold it; why not, or "".
    QString takeFinal();
    // Shows why a text typed was not taken.
    void refused(const QString &why);
    void bindHandlers();
    // CheckProgram's word on the program: a fault is shown, its step made current.
    bool canRun(const TBenchProgram &program, QString *error);
    // Steps changed since they were opened or saved go only when the user says so.
    bool mayDiscardChanges();
    void setFileName(const QString &path);
    void makeCurrent(int row);
    void updateButtons();
    // The folder a chooser starts in: that of the file shown, else the programs folder.
    QString startFolder() const;

    TProgramModel *m_model;
    TProgramDelegate *m_delegate;
    int m_finalSetPoint = kMinSetPoint;
    TBenchProgram m_shown;   // the program-wide lines of the program shown, its steps left out
    QString m_fileName;
};
