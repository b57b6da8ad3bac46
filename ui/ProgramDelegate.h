// The editors of the bench-program table's cells: a list of the commands, a spin box for the
// set-point and a line for the seconds that takes digits and one point only, whatever the
// locale, since program files are written with a point.
#pragma once

#include <QStyledItemDelegate>

class TProgramDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kSecondsTypingLimit = 16;

    explicit TProgramDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // A seconds line that holds no number (empty, a lone point) leaves the cell as it was.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Hands what an open editor holds to the view's model now, as leaving the cell would.
    void Commit(QWidget *editor) { emit commitData(editor); }
};
