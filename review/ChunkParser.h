// Reads the rows of a piece of a file under review into a TParsedChunk. Pure: the loader hands
// it bytes that hold whole lines.
#pragma once

#include "review/ParsedChunk.h"
#include "review/ReviewFormat.h"

// The longest row read; a longer line is a fault. A recording's row is at most a few kB (a
// line of 1023 bytes, each escaped in 4).
constexpr qint64 kMaxRowBytes = 65536;

class TChunkParser
{
public:
    // originMs: for saved data, the instant of run time 0 (the file's first row); a recording's
    // run time is its elapsed_s.
    TChunkParser(TReviewKind kind, int64_t originMs) : m_kind(kind), m_originMs(originMs) {}

    // Appends the rows of [begin, end) to *chunk: lines that each end with '\n'.
    void Parse(const char *begin, const char *end, TParsedChunk *chunk);
    // Counts a line that could not be read at all (too long) as the chunk's next line.
    static void AddFault(TParsedChunk *chunk, TRowFault fault);

private:
    void addRow(const TReviewRow &row, TParsedChunk *chunk);

    TReviewKind m_kind;
    int64_t m_originMs;
    TRowReader m_reader;
    TReviewRow m_row;
    int32_t m_setpoint = -1;   // of the row before; -1 before the first
};
