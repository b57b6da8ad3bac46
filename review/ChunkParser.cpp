// Reading the rows of a piece of a file.
#include "review/ChunkParser.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Run time is in days: a recording's elapsed seconds are divided by the first constant and saved
// data's milliseconds since the origin by the second, so 43200 s or 43200000 ms both give 0.5.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
} // namespace

// A fault uses up one line. Only the first kNamedFaults faults are kept with the chunk's line
// index as it stood before the increment; every later one only raises Faults.
void TChunkParser::AddFault(TParsedChunk *chunk, TRowFault fault)
{
    if (chunk->NamedFaults.size() < size_t(TParsedChunk::kNamedFaults))
        chunk->NamedFaults.push_back(TChunkFault{chunk->Lines, fault});
    ++chunk->Faults;
    ++chunk->Lines;
}

void TChunkParser::Parse(const char *begin, const char *end, TParsedChunk *chunk)
{
    const char *line = begin;
    while (line < end) {
        // A last line without a '\n' runs to end and is still read.
        const char *lineEnd = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
        if (!lineEnd)
            lineEnd = end;
        const std::string_view text(line, size_t(lineEnd - line));
        // The length is checked first, so an overlong line never reaches the row reader. m_row is
        // reused for every line.
        const TRowFault fault = qint64(text.size()) > kMaxRowBytes ? TRowFault::TooLong
                                : m_kind == TReviewKind::Recording ? m_reader.ReadRecordingRow(text, &m_row)
                                                                    : m_reader.ReadSavedDataRow(text, &m_row);
        if (fault != TRowFault::None) {
            AddFault(chunk, fault);
        } else {
            // Only a row read without fault adds to the chunk's figures; both branches count one
            // line.
            addRow(m_row, chunk);
            ++chunk->Lines;
        }
        line = lineEnd + 1;
    }
}

void TChunkParser::addRow(const TReviewRow &row, TParsedChunk *chunk)
{
    // A recording's run time is its elapsed seconds; saved data's is the offset from m_originMs.
    const double t = m_kind == TReviewKind::Recording ? row.ElapsedSeconds / kSecondsPerDay
                                                      : double(row.Time.EpochMs - m_originMs) / kMsPerDay;
    // FirstX and FirstTime come from the chunk's first good row, and LastX from its latest.
    if (chunk->GoodRows == 0) {
        chunk->FirstX = t;
        chunk->FirstTime = row.Time;
    }
    ++chunk->GoodRows;
    chunk->LastX = t;
    // m_setpoint starts at -1, so the chunk's first good row records its set-point unless that is
    // -1; after that, only a change is recorded.
    if (row.Setpoint != m_setpoint) {
        chunk->Setpoints.push_back(TSetpointChange{t, row.Setpoint});
        m_setpoint = row.Setpoint;
    }
    // For a row of readings, each present channel sets its bit, so channels 0 and 2 give mask 5.
    // Only those channels get a point.
    if (row.Event == TRecordEvent::None) {
        uint8_t mask = 0;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (!row.Present[ch])
                continue;
            mask |= uint8_t(1u << ch);
            chunk->Points[ch].push_back(TRunPoint{t, row.Value[ch]});
        }
        chunk->Rows.push_back(mask);
        return;
    }
    // Event rows add no entry to Rows.
    chunk->Events.push_back(TChunkEvent{t, row.Event, row.Setpoint, row.Time, UnescapeDetail(row.Detail)});
    // A lost device is recorded in Gaps as the number of reading rows before it, and as a NaN
    // point on every channel so each trace breaks there.
    if (row.Event == TRecordEvent::DeviceLost) {
        chunk->Gaps.push_back(qsizetype(chunk->Rows.size()));
        for (int ch = 0; ch < kChannelCount; ++ch)
            chunk->Points[ch].push_back(TRunPoint{t, std::numeric_limits<double>::quiet_NaN()});
    }
}
