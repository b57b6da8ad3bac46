// The bench-program editor's table: one row per program line (hold, ramp, settle) with its
// command, set-point and seconds. Values are kept as numbers, so the program always reads;
// whether it can run is the core's to say when it is saved.
#pragma once

#include "windows/ProgramRows.h"

#include <QAbstractTableModel>

class TProgramModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { colCommand, colSetPoint, colSeconds, kColumnCount };

    explicit TProgramModel(QObject *parent = nullptr);

    const QVector<TProgramRow> &Rows() const { return m_rows; }
    void SetRows(const QVector<TProgramRow> &rows);
    void InsertRow(int row, const TProgramRow &value);
    void RemoveRow(int row);
    // Moves a row one place up (by -1) or down (by 1); false when it is at that end.
    bool MoveRow(int row, int by);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the texts shown, seconds with a point in every locale, no set-point for a settle.
    // Edit: the command's word, the set-point and the seconds as numbers.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Command: its word. Set-point: a whole number from 1 to 99, as a number (never rounded)
    // or as a program file's word. Seconds: a number, or a plain decimal text with a point; the
    // range is checked when the program is saved. Anything else leaves the cell (false).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A settle row's set-point is neither enabled nor editable.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Across: the column titles. Down: the step numbers (none for a settle row).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void renumber();

    QVector<TProgramRow> m_rows;
};
