// What a piece of a file under review holds once read: the readings of its rows by channel, its
// events, where the set-point changed, and the rows that could not be read. A worker thread
// fills it; the run takes it over in file order.
#pragma once

#include "acquisition/Channel.h"
#include "recording/RecordRow.h"
#include "review/ReviewRow.h"

#include <QtGlobal>

#include <cstdint>
#include <string>
#include <vector>

// Run time: days since the run's time origin (elapsed 0 of a recording, the first row of saved
// data); the chart places it at the origin's local time.
struct TRunPoint
{
    double X;
    double Y;   // NaN: a break, the device was away
};

struct TChunkEvent
{
    double X;   // run time
    TRecordEvent Event;
    int32_t Setpoint;
    TRowTime Time;
    std::string Detail;   // escapes undone: any bytes
};

struct TSetpointChange
{
    double X;   // run time
    int32_t Setpoint;   // kNoSetPoint: none sent yet
};

struct TChunkFault
{
    qint64 Line;   // among the chunk's lines, from 0
    TRowFault Fault;
};

struct TParsedChunk
{
    // How many faulty rows a chunk names; the rest are counted.
    static constexpr int kNamedFaults = 5;

    qint64 Index = 0;
    qint64 Bytes = 0;   // of the file, from the chunk's first line to its end
    qint64 Lines = 0;   // lines that start in the chunk, faulty ones included
    // Per row of readings, in order: bit ch set when the row carried channel ch.
    std::vector<uint8_t> Rows;
    std::vector<TRunPoint> Points[kChannelCount];
    // Per device-lost row, in order: how many rows of readings of the chunk came before it.
    std::vector<qsizetype> Gaps;
    std::vector<TChunkEvent> Events;
    // The set-point of the chunk's first row, then every change after it.
    std::vector<TSetpointChange> Setpoints;
    qint64 Faults = 0;
    std::vector<TChunkFault> NamedFaults;
    // The rows that could be read.
    qint64 GoodRows = 0;
    double FirstX = 0;
    double LastX = 0;
    TRowTime FirstTime;   // of the first good row
    // The file ended inside the chunk's last line, which is left out: a torn row.
    bool Torn = false;
    // Reading the file failed; the text says why.
    std::string ReadError;
};
