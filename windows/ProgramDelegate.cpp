// Cell editors of the bench-program table.
#include "windows/ProgramDelegate.h"

#include "base/DecimalText.h"
#include "windows/ProgramModel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The cell an editor edits, kept on the editor: rows may move while it is open (Alt+U).
const char *const kCellProperty = "programCell";

bool leavesTheCell(const QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

TProgramDelegate::TProgramDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *TProgramDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    switch (index.column()) {
    case TProgramModel::colCommand: {
        auto *combo = new QComboBox(parent);
        combo->setAccessibleName(QStringLiteral("Command"));
        for (TRowCommand c : {TRowCommand::Hold, TRowCommand::Ramp, TRowCommand::Settle})
            combo->addItem(CommandWord(c));
        // The choice takes effect at once, so the set-point cell turns on or off as it is
        // made. commitData is a signal of this delegate, which createEditor sees as const.
        auto *self = const_cast<TProgramDelegate *>(this);
        connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
        return combo;
    }
    case TProgramModel::colSetPoint:
    case TProgramModel::colSeconds: {
        // no validator, input mask or length limit: each of them drops keystrokes unseen
        auto *line = new QLineEdit(parent);
        line->setAccessibleName(index.column() == TProgramModel::colSetPoint ? QStringLiteral("Set-point")
                                                                              : QStringLiteral("Seconds"));
        line->setAlignment(Qt::AlignRight);
        line->setProperty(kCellProperty, QVariant::fromValue(QPersistentModelIndex(index)));
        return line;
    }
    default:
        return nullptr;
    }
}

void TProgramDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentText(value.toString());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(index.column() == TProgramModel::colSetPoint ? QString::number(value.toInt())
                                                                    : PlainDecimalText(value.toDouble()));
}

void TProgramDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText());
        return;
    }
    QVariant value;
    const QString why = read(editor, index, &value);
    if (why.isEmpty())
        model->setData(index, value);
    else   // a signal of this delegate, which setModelData sees as const
        emit const_cast<TProgramDelegate *>(this)->Refused(why);
}

QString TProgramDelegate::Refusal(QWidget *editor) const
{
    QVariant value;
    return read(editor, editor->property(kCellProperty).value<QPersistentModelIndex>(), &value);
}

QString TProgramDelegate::Commit(QWidget *editor)
{
    const QString why = Refusal(editor);
    if (why.isEmpty())
        emit commitData(editor);
    return why;
}

bool TProgramDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *line = qobject_cast<QLineEdit *>(object);
    if (line && leavesTheCell(event)) {
        const QString why = Refusal(line);
        if (!why.isEmpty()) {
            // a menu of the line or another window taking the focus is no leaving the cell
            const bool away = event->type() == QEvent::FocusOut
                              && (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason
                                  || static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason);
            if (!away)
                emit Refused(why);
            // Keys stop here; the line still learns that it lost the focus, but the base
            // class, which would take the text and close the editor, does not.
            return event->type() != QEvent::FocusOut;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QString TProgramDelegate::read(QWidget *editor, const QModelIndex &index, QVariant *value) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !index.isValid())
        return {};   // a command list always holds a command
    if (index.column() == TProgramModel::colSetPoint) {
        int setPoint = 0;
        const QString why = ReadSetPointText(line->text(), &setPoint);
        *value = setPoint;
        return why;
    }
    TRowCommand command = TRowCommand::Hold;
    CommandOfWord(index.siblingAtColumn(TProgramModel::colCommand).data(Qt::EditRole).toString(), &command);
    double seconds = 0;
    const QString why = ReadSecondsText(command, line->text(), &seconds);
    *value = seconds;
    return why;
}
