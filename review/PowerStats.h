// Mean electrical power of any time span of a run, as the step summaries count it: every line that
// carries V or A gives V x A with the other channel's latest reading, once both have had one.
// The products are not kept: per block of 16 such lines, where their readings stand in the V and
// A traces and which of the two each line carried (2 bits), so that the lines a span cuts are
// worked out again from the traces; and their sums as TBlockStats. The energy of a span: the
// trapezoids between consecutive lines in it, as TEnergyMeter integrates them live, none across a
// device gap; the running integral is kept at each block's first line. About 2.9 bytes a line.
#pragma once

#include "review/BlockStats.h"
#include "review/ChunkedVector.h"
#include "review/PointSource.h"

#include <cstdint>
#include <optional>
#include <vector>

class TPowerStats
{
public:
    // The next line, in the run's order. vIndex: the index in the V trace of the reading the line
    // carried, or where the next V reading will go when it carried none (breaks before it may
    // come first); aIndex the same for A. power: the product as the line gives it; time: the
    // line's run time; afterGap: the device was away since the line before.
    void AddLine(bool hasV, bool hasA, qsizetype vIndex, qsizetype aIndex, double power, double time = 0,
                 bool afterGap = false);
    qsizetype Size() const { return m_values.Size(); }

    // Figures of the products of the lines whose time lies in [from, to]; v and a hold the
    // traces the indices were given for.
    TFigures Between(const TPointSource &v, const TPointSource &a, double from, double to) const;
    // Energy (W s) between consecutive lines whose time lies in [from, to]; none without a line there.
    std::optional<double> EnergyBetween(const TPointSource &v, const TPointSource &a, double from, double to) const;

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
    // The energy integral up to line (W s).
    double EnergyAt(qsizetype line, const TPointSource &v, const TPointSource &a) const;
    bool AfterGap(qsizetype line) const;
    static double Trapezoid(const Line &from, const Line &to);

    TChunkedVector<Block> m_blocks;
    TBlockStats m_values;
    TChunkedVector<double> m_energy;    // the integral up to each block's first line
    std::vector<qsizetype> m_gapLines;  // lines after a device gap, ascending
    Line m_last{0, 0};
    double m_integral = 0;
};
