// A steps file read back: the table a bench program leaves beside its recording, one row per step
// with its summary. Files written before the ended column, or the Wh and mAh columns, were added
// read as well.
#pragma once

#include "acquisition/Channel.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

struct TStepsRow
{
    int Step = 0;
    QString Command;                 // "hold 20 30"
    int Setpoint = 0;                // 0: none (a hold-rpm row, a chirp's band rows)
    QString Start;                   // as the file writes it
    double DurationSeconds = 0;
    std::optional<qint64> Count;     // empty for a ramp, which has no figures
    std::optional<double> Mean[kChannelCount];
    std::optional<double> Min[kChannelCount];
    std::optional<double> Max[kChannelCount];
    std::optional<double> PowerMean;
    std::optional<double> RiseSeconds;
    std::optional<double> SettlingSeconds;
    std::optional<double> OvershootPercent;
    QString Ended;                   // "done", "limit", ...; empty in older files
    std::optional<double> EnergyWh;  // drawn during the step; none in older files
    std::optional<double> ChargeMah;
};

struct TStepsTable
{
    QString Path;
    QVector<TStepsRow> Rows;
    bool HasEnded = false;           // the file has the ended column
    bool HasEnergy = false;          // the file has the Wh and mAh columns
};

// The largest steps file read: 999 steps are a few hundred kB.
constexpr qint64 kMaxStepsFileBytes = 16 * 1024 * 1024;

// false, with *why ("line 4: 3 fields, the header has 23"), when text is no steps file.
bool ReadStepsText(const QByteArray &text, TStepsTable *table, QString *why);
bool ReadStepsFile(const QString &path, TStepsTable *table, QString *why);

// The steps files beside a recording, in the order of their runs (-steps.csv, -steps-2.csv...).
QStringList StepsFilesBeside(const QString &recording);
