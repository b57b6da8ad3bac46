// Cell editors of the bench-program table.
#include "ui/ProgramDelegate.h"

#include "acquisition/DecimalText.h"
#include "ui/ProgramModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

TProgramDelegate::TProgramDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *TProgramDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The editor kind follows the column. Any other column gets nullptr and so cannot be edited in
    // place.
    switch (index.column()) {
    case TProgramModel::colCommand: {
        auto *combo = new QComboBox(parent);
        combo->setAccessibleName(QStringLiteral("Command"));
        for (TRowCommand c : {TRowCommand::Hold, TRowCommand::Ramp, TRowCommand::Settle})
            combo->addItem(CommandWord(c));
        // The choice takes effect at once, so the set-point cell turns on or off as it is
        // made. commitData is a signal of this delegate, which createEditor sees as const.
        auto *self = const_cast<TProgramDelegate *>(this);
        // The combo is the sender, so the connection ends with it and the captured pointer is
        // never used after the combo is gone.
        connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
        return combo;
    }
    case TProgramModel::colSetPoint: {
        auto *spin = new QSpinBox(parent);
        spin->setAccessibleName(QStringLiteral("Set-point"));
        // Values outside this range are clamped when setEditorData calls setValue.
        spin->setRange(kMinSetPoint, kMaxSetPoint);
        spin->setAlignment(Qt::AlignRight);
        return spin;
    }
    case TProgramModel::colSeconds: {
        auto *line = new QLineEdit(parent);
        line->setAccessibleName(QStringLiteral("Seconds"));
        line->setMaxLength(kSecondsTypingLimit);
        line->setAlignment(Qt::AlignRight);
        // The whole text must match, so "12.5", "7." and ".5" pass while "-1", "1e3" and "1.2.3"
        // are refused. An empty line or a lone "." also passes and reaches setModelData.
        static const QRegularExpression plainDecimal(QStringLiteral("[0-9]*\\.?[0-9]*"));
        line->setValidator(new QRegularExpressionValidator(plainDecimal, line));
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
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(value.toInt());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(PlainDecimalText(value.toDouble()));
}

void TProgramDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText());
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // This takes in text the user typed but has not yet confirmed before value() is read.
        spin->interpretText();
        model->setData(index, spin->value());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Nothing is stored when the text holds no number.
        if (const std::optional<double> v = ReadPlainDecimal(line->text()))
            model->setData(index, *v);
    }
}
