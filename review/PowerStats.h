// Mean electrical power of any time span of a run, as the step summaries count it: every line that
// carries V or A gives V x A with the other channel's latest reading, once both have had one.
// The products are not kept: per block of 16 such lines, where their readings stand in the V and
// A traces and which of the two each line carried (2 bits), so that the lines a span cuts are
// worked out again from the traces; and their sums as TBlockStats. About 2.4 bytes a line.
#pragma once

#include "review/BlockStats.h"
#include "review/ChunkedVector.h"
#include "review/PointSource.h"

#include <cstdint>

class TPowerStats
{
public:
    // The next line, in the run's order. vIndex: the index in the V trace of the reading the line
    // carried, or where the next V reading will go when it carried none (breaks before it may
    // come first); aIndex the same for A. power: the product as the line gives it.
    void AddLine(bool hasV, bool hasA, qsizetype vIndex, qsizetype aIndex, double power);
    qsizetype Size() const { return m_values.Size(); }

    // Figures of the products of the lines whose time lies in [from, to]; v and a hold the
    // traces the indices were given for.
    TFigures Between(const TPointSource &v, const TPointSource &a, double from, double to) const;

    size_t MemoryBytes() const;

private:
    static constexpr int kLinesPerBlock = 16;   // the codes of a block fill 32 bits
    static constexpr uint32_t kHasV = 1;
    static constexpr uint32_t kHasA = 2;

    struct Block
    {
        uint32_t VStart;
        uint32_t AStart;
        uint32_t Codes;   // 2 bits a line, the first line lowest
    };
    struct Line
    {
        double Time;
        double Power;
    };

    // The lines of a block with their times and products, read from the traces.
    int Decode(qsizetype block, const TPointSource &v, const TPointSource &a, Line *lines) const;
    double FirstTime(qsizetype block, const TPointSource &v, const TPointSource &a) const;
    // The first line whose time is at least x (after: beyond x).
    qsizetype FirstLine(const TPointSource &v, const TPointSource &a, double x, bool after) const;

    TChunkedVector<Block> m_blocks;
    TBlockStats m_values;
};
