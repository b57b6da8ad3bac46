// The characteristic curves of one or several runs from their steps files: the plot, chosen X
// (set-point or rpm) and Y (a channel's mean or the power), and its table; saved as PNG, PDF or
// CSV.
#pragma once

#include "review/Curves.h"
#include "review/StepsTable.h"

#include <QVector>
#include <QWidget>

class QComboBox;
class QCustomPlot;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TCurvesWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Curves";
    // Saved PNG pictures have this many pixels for each pixel on screen.
    static constexpr double kPictureScale = 2;

    // A window of its own also when it has a parent.
    explicit TCurvesWindow(QWidget *parent = nullptr);

    // Reads steps files and adds a curve for each; false with *why naming those that could not
    // be read (the others are added all the same).
    bool AddFiles(const QStringList &files, QString *why);
    int RunCount() const { return int(m_tables.size()); }

    void SetAxes(TCurveX x, TCurveY y);
    TCurveX X() const;
    TCurveY Y() const;
    const QVector<TCurve> &Curves() const { return m_curves; }

    // By the extension: .png (the plot at twice its size), .pdf (the plot as vectors) or .csv
    // (the table). Written whole or not at all.
    bool Save(const QString &path, QString *why) const;

    QCustomPlot *Plot() const { return m_plot; }
    QTableView *Table() const { return m_table; }

private:
    void refresh();
    void saveAs();

    QVector<TStepsTable> m_tables;
    QVector<TCurve> m_curves;
    QComboBox *m_xBox;
    QComboBox *m_yBox;
    QPushButton *m_save;
    QCustomPlot *m_plot;
    QTableView *m_table;
    QStandardItemModel *m_model;
};
