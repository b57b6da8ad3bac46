// Which kind of file is under review.
#include "review/ReviewFormat.h"

#include "recording/ChartExport.h"
#include "recording/RecordingHeader.h"

#include <QObject>

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LittleMark("\xFF\xFE");
const QByteArray kUtf16BigMark("\xFE\xFF");
// The first columns of a steps file: a table of a program's steps, read as curves.
const QByteArray kStepsHeaderStart("step,command,setpoint,start,");
// A first line longer than this is shown cut in the reason.
constexpr int kQuotedLineLength = 60;

// Header constants end in a line end; this drops their last byte so they compare with a first line
// already cut at '\n'.
QByteArray withoutLineEnd(const char *header)
{
    QByteArray text(header);
    text.chop(1);
    return text;
}

bool looksBinary(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Any control byte other than tab, carriage return or line feed marks the line as binary;
        // a NUL counts too.
        if (b == 0 || (b < 0x20 && c != '\n' && c != '\r' && c != '\t'))
            return true;
    }
    return false;
}

TFormatVerdict refused(const QString &why)
{
    TFormatVerdict verdict;
    verdict.Why = why;
    return verdict;
}

} // namespace

TFormatVerdict JudgeFormat(const QByteArray &head, bool wholeFile)
{
    if (head.isEmpty())
        return refused(QObject::tr("the file is empty"));
    if (head.startsWith(kUtf16LittleMark) || head.startsWith(kUtf16BigMark))
        return refused(QObject::tr("UTF-16 text, which the recorder never writes: save it again as CSV in UTF-8"));
    // A UTF-8 mark is skipped for the comparison but stays counted in HeaderBytes, because lineEnd
    // is an index into head.
    const qint64 start = head.startsWith(kUtf8Mark) ? kUtf8Mark.size() : 0;
    const qsizetype lineEnd = head.indexOf('\n', start);
    const qsizetype end = lineEnd < 0 ? head.size() : lineEnd;
    QByteArray first = head.mid(start, end - start);
    if (first.endsWith('\r'))
        first.chop(1);
    if (looksBinary(first))
        return refused(QObject::tr("binary data, not a CSV file"));
    // With no line end in head, only a head that is the whole file may hold the header; a longer
    // file's first line ran past kFormatHeadBytes.
    if (lineEnd < 0 && !wholeFile)
        return refused(QObject::tr("its first line is longer than %1 bytes: no recording").arg(kFormatHeadBytes));

    TFormatVerdict verdict;
    // Example: a 3-byte mark, a 40-byte header and '\n' put lineEnd at 43, so the first row starts
    // at 44.
    verdict.HeaderBytes = lineEnd < 0 ? head.size() : lineEnd + 1;
    if (first == withoutLineEnd(kRecordingHeader)) {
        verdict.Accepted = true;
        verdict.Kind = TReviewKind::Recording;
        return verdict;
    }
    if (first == withoutLineEnd(kChartExportHeader)) {
        verdict.Accepted = true;
        verdict.Kind = TReviewKind::SavedData;
        return verdict;
    }
    // A steps file is refused here; IsStepsFileHead lets callers route it elsewhere.
    if (first.startsWith(kStepsHeaderStart))
        return refused(QObject::tr("a steps file (a program's step summaries): open it as curves"));
    // The quoted first line is cut to kQuotedLineLength bytes and marked with "..." when longer.
    QString shown = QString::fromUtf8(first.left(kQuotedLineLength));
    if (first.size() > kQuotedLineLength)
        shown += QStringLiteral("...");
    return refused(QObject::tr("neither a recording nor saved chart data: its first line is \"%1\", a recording's is \"%2\"")
                       .arg(shown, QString::fromLatin1(withoutLineEnd(kRecordingHeader))));
}

bool IsStepsFileHead(const QByteArray &head)
{
    return (head.startsWith(kUtf8Mark) ? head.mid(kUtf8Mark.size()) : head).startsWith(kStepsHeaderStart);
}
