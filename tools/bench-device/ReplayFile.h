// Reads a recording made by the recorder (CSV) into the raw lines the device sent and when, so
// that the bench device can play them back.
#pragma once

#include "recording/RecordingHeader.h"

#include <string>
#include <vector>

struct ReplayLine
{
    double elapsed = 0;     // seconds since the recording started
    std::string bytes;      // as on the wire, without the carriage return that ended it
};

// The header a recording starts with, exactly, without its line end.
inline const std::string kReplayHeader(kRecordingHeader, sizeof kRecordingHeader - 2);

// Undoes the recording's escaping of a line: "\xHH" (two hex digits, either case) is the byte HH;
// any other byte stands for itself. false when a backslash does not start such an escape.
bool unescapeReplayLine(const std::string &text, std::string &bytes);

// Parses a whole recording. Rows with an event are left out. On failure, error says which row
// (the header being row 1) and what is wrong with it, and lines is left as it was.
bool parseReplayText(const std::string &text, std::vector<ReplayLine> &lines, std::string &error);

// Reads and parses the file; the error names the file.
bool readReplayFile(const std::string &path, std::vector<ReplayLine> &lines, std::string &error);
