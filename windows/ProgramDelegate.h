// The editors of the bench-program table's cells: a list of the commands, and for the set-point
// and the seconds a plain line that takes every keystroke as typed. Its text is read as a word of
// a program file is, with a point whatever the locale; a text that does not read is refused with
// the file's reason and never becomes another number: the cell keeps its value, and the text
// stays in the line to be mended (Escape drops it) until the user moves to another cell.
#pragma once

#include <QStyledItemDelegate>

class TProgramDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TProgramDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // A text that is refused leaves the cell as it was and emits Refused.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Why what an editor of this delegate holds cannot go into its cell ("set-point \"1,5\" is
    // not a whole number"); "" when it can.
    QString Refusal(QWidget *editor) const;
    // Hands what an open editor holds to the view's model now, as leaving the cell would; a text
    // that is refused is not handed over, and why is returned ("" when it was taken).
    QString Commit(QWidget *editor);

signals:
    // A text typed into a cell was refused, for this reason; the cell keeps its value.
    void Refused(const QString &why);

protected:
    // Enter, Tab and the focus going elsewhere close an editor and take its text, unless the text
    // is refused: then the editor stays open with it.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Reads an editor's text for the cell of index: "" and *value, or why not.
    QString read(QWidget *editor, const QModelIndex &index, QVariant *value) const;
};
