// Which kind of file is under review, judged from its first line: a recording, the chart's saved
// data, or something else, refused with the reason in words a user can act on.
#pragma once

#include <QByteArray>
#include <QString>

enum class TReviewKind {
    Recording,   // time,elapsed_s,V,A,RPM,C,setpoint,event,line
    SavedData,   // time,V,A,RPM,C (the chart's Save data)
};

struct TFormatVerdict
{
    bool Accepted = false;
    TReviewKind Kind = TReviewKind::Recording;
    qint64 HeaderBytes = 0;   // where the first row starts: a UTF-8 byte-order mark, the header, its line end
    QString Why;              // when refused: "UTF-16 text: ..."
};

// How many bytes of a file's start JudgeFormat needs to decide.
constexpr qint64 kFormatHeadBytes = 4096;

// head: the file's first kFormatHeadBytes bytes (fewer when the file is shorter); wholeFile:
// head is all of the file. A header that is the whole file without a line end is accepted: the
// file holds no row.
TFormatVerdict JudgeFormat(const QByteArray &head, bool wholeFile);

// Whether head (a file's first bytes) begins as a steps file does: its table is read as curves.
bool IsStepsFileHead(const QByteArray &head);
