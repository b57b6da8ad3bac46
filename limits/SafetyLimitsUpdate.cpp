// New limits written into a limits file's own text: the file's lines are sorted as the reader
// sorts them, then each is kept, given its new value, dropped or made a comment, and what the
// file lacks is added.
#include "limits/SafetyLimitsUpdate.h"

#include "acquisition/Channel.h"

#include <QByteArrayList>
#include <QString>
#include <QVector>

#include <algorithm>

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");
constexpr char kComment = ';';

enum class TKind {
    Blank,      // kept as it is
    Note,       // a ';' comment: kept as it is
    HashNote,   // a '#' comment, which this format does not know: made a ';' comment
    Section,    // the header of a channel's section
    Key,        // one of a channel's keys
    Unplaced,   // anything else: made a comment
};

struct TLine
{
    QByteArray Text;            // without its line end
    QByteArray End;             // "\r\n", "\n", or "" for a last line without one
    TKind Kind = TKind::Blank;
    bool HasEquals = false;     // a key=value line, placed or not
    int Block = 0;              // its section, in the file's order; 0: before the first one
    int Key = -1;               // of a Key line
    bool Drop = false;
    QByteArrayList Below;       // new lines right below it
};

struct TBlock
{
    int Channel = -1;   // -1: before the first section, or a section that is no channel
    int Header = -1;    // its line
};

struct TFile
{
    QVector<TLine> Lines;
    QVector<TBlock> Blocks;
    QByteArray LineEnd = "\n";   // for new lines: as the file's first line ends
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QVector<TLine> splitLines(const QByteArray &body)
{
    QVector<TLine> lines;
    qsizetype from = 0;
    while (from < body.size()) {
        const qsizetype newline = body.indexOf('\n', from);
        TLine line;
        line.Text = body.mid(from, newline < 0 ? -1 : newline - from);
        if (line.Text.endsWith('\r')) {
            line.Text.chop(1);
            line.End = "\r";
        }
        if (newline >= 0)
            line.End += '\n';
        lines << line;
        from = newline < 0 ? body.size() : newline + 1;
    }
    return lines;
}

// What followed a section's ']' as a comment line of its own.
QByteArray asComment(const QString &rest)
{
    return rest.startsWith(QLatin1Char(kComment)) ? rest.toUtf8() : QByteArray("; ") + rest.toUtf8();
}

// Sorts the lines as the reader does (and as the dialog's reading of a wrong file places them).
TFile parse(const QByteArray &body)
{
    TFile file;
    file.Lines = splitLines(body);
    file.Blocks.resize(1);
    for (qsizetype i = 0; i < file.Lines.size(); ++i) {
        TLine &line = file.Lines[i];
        const QString text = QString::fromUtf8(line.Text).trimmed();
        if (text.isEmpty()) {
            line.Kind = TKind::Blank;
        } else if (text.startsWith(QLatin1Char(kComment))) {
            line.Kind = TKind::Note;
        } else if (text.startsWith(u'#')) {
            line.Kind = TKind::HashNote;
        } else if (text.startsWith(u'[')) {
            const qsizetype end = text.indexOf(u']');
            const QString name = QStringView(text).mid(1, end < 0 ? -1 : end - 1).trimmed().toString();
            TBlock block;
            block.Channel = ChannelOfSection(name);
            block.Header = int(i);
            file.Blocks << block;
            line.Kind = block.Channel < 0 ? TKind::Unplaced : TKind::Section;
            const QString header = QLatin1Char('[') + name + QLatin1Char(']');
            if (line.Kind == TKind::Section && text != header) {
                const QString rest = end < 0 ? QString() : text.mid(end + 1).trimmed();
                line.Text = header.toUtf8();
                if (!rest.isEmpty())
                    line.Below << asComment(rest);
            }
        } else if (text.contains(u'=')) {
            line.HasEquals = true;
            line.Key = LimitKeyOfName(QStringView(text).left(text.indexOf(u'=')).trimmed());
            line.Kind = line.Key >= 0 && file.Blocks.back().Channel >= 0 ? TKind::Key : TKind::Unplaced;
        } else {
            line.Kind = TKind::Unplaced;
        }
        line.Block = int(file.Blocks.size() - 1);
    }
    for (const TLine &line : file.Lines) {
        if (line.End.endsWith('\n')) {
            file.LineEnd = line.End;
            break;
        }
    }
    return file;
}

// Where a key line's value is: from the first character after '=' and its spaces to the last
// one before a ';' comment (a ';' between quotes is the value's).
void valueSpan(const QByteArray &text, qsizetype *from, qsizetype *to)
{
    qsizetype start = text.indexOf('=') + 1;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    qsizetype end = start;
    bool quoted = false;
    while (end < text.size() && (quoted || text[end] != kComment)) {
        if (text[end] == '"')
            quoted = !quoted;
        ++end;
    }
    while (end > start && isSpace(text[end - 1]))
        --end;
    *from = start;
    *to = end;
}

// Whether the value the line holds reads as the limit's value for its key.
bool holdsValue(const QByteArray &value, TLimitKey key, const TChannelLimit &limit)
{
    QString text = QString::fromUtf8(value);
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    TChannelLimit read = limit;
    return ReadLimitKey(key, text, &read).isEmpty() && read == limit;
}

// Whether a key the file has stays: min and max while set, the times while there is a limit.
bool keyStays(const TChannelLimit &limit, TLimitKey key)
{
    return key == lkMin || key == lkMax ? LimitKeyWritten(limit, key) : limit.IsSet();
}

// Whether a key the file lacks is added: when the reader would take another value without it.
bool keyAdded(const TChannelLimit &limit, TLimitKey key)
{
    return limit.IsSet() && LimitKeyText(limit, key) != LimitKeyText(TChannelLimit(), key);
}

QByteArray keyLine(const TChannelLimit &limit, TLimitKey key)
{
    return (LimitKeyName(key) + QLatin1Char('=') + LimitKeyText(limit, key)).toUtf8();
}

// Values of the keys the file has, and the earlier lines of a key given twice made comments.
void updateKeys(TFile &file, const TSafetyLimits &limits, int last[kChannelCount][kLimitKeyCount])
{
    for (int i = 0; i < file.Lines.size(); ++i) {
        const TLine &line = file.Lines[i];
        if (line.Kind == TKind::Key)
            last[file.Blocks[line.Block].Channel][line.Key] = i;
    }
    for (int i = 0; i < file.Lines.size(); ++i) {
        TLine &line = file.Lines[i];
        if (line.Kind != TKind::Key)
            continue;
        const int ch = file.Blocks[line.Block].Channel;
        const TLimitKey key = TLimitKey(line.Key);
        const TChannelLimit &limit = limits.Channels[ch];
        if (last[ch][key] != i) {
            line.Kind = TKind::Unplaced;
        } else if (!keyStays(limit, key)) {
            line.Drop = true;
        } else {
            qsizetype from = 0;
            qsizetype to = 0;
            valueSpan(line.Text, &from, &to);
            if (!holdsValue(line.Text.mid(from, to - from), key, limit))
                line.Text = line.Text.left(from) + LimitKeyText(limit, key).toUtf8() + line.Text.mid(to);
        }
    }
}

// Keys a channel's section lacks, after its last key line; returns whether the channel has a
// section to take them.
bool addKeys(TFile &file, int ch, const TChannelLimit &limit, const int last[kLimitKeyCount])
{
    int block = -1;
    for (int b = 0; b < file.Blocks.size(); ++b) {
        if (file.Blocks[b].Channel == ch)
            block = b;
    }
    if (block < 0)
        return false;
    int at = file.Blocks[block].Header;
    for (int i = at + 1; i < file.Lines.size() && file.Lines[i].Block == block; ++i) {
        if (file.Lines[i].HasEquals)
            at = i;
    }
    for (int k = 0; k < kLimitKeyCount; ++k) {
        if (last[k] < 0 && keyAdded(limit, TLimitKey(k)))
            file.Lines[at].Below << keyLine(limit, TLimitKey(k));
    }
    return true;
}

// A channel's section with nothing left in it goes, header and blank lines. Comment lines right
// above the next section's header are that section's, and stay.
void dropEmptySections(TFile &file)
{
    for (int b = 1; b < file.Blocks.size(); ++b) {
        if (file.Blocks[b].Channel < 0)
            continue;
        const int first = file.Blocks[b].Header;
        int end = b + 1 < file.Blocks.size() ? file.Blocks[b + 1].Header : int(file.Lines.size());
        if (b + 1 < file.Blocks.size()) {
            while (end > first + 1 && (file.Lines[end - 1].Kind == TKind::Note || file.Lines[end - 1].Kind == TKind::HashNote))
                --end;
        }
        bool empty = true;
        for (int i = first; i < end; ++i) {
            const TLine &line = file.Lines[i];
            if (!line.Below.isEmpty() || (line.Kind != TKind::Blank && line.Kind != TKind::Section && !line.Drop))
                empty = false;
        }
        for (int i = first; empty && i < end; ++i)
            file.Lines[i].Drop = true;
    }
}

QByteArray shown(const TLine &line)
{
    switch (line.Kind) {
    case TKind::HashNote: {
        QByteArray text = line.Text;
        text[text.indexOf('#')] = kComment;
        return text;
    }
    case TKind::Unplaced:
        return kComment + line.Text;
    case TKind::Blank:
    case TKind::Note:
    case TKind::Section:
    case TKind::Key:
        break;
    }
    return line.Text;
}

} // namespace

QByteArray UpdateSafetyLimitsText(const QByteArray &text, const TSafetyLimits &limits)
{
    const bool marked = text.startsWith(kByteOrderMark);
    TFile file = parse(marked ? text.mid(kByteOrderMark.size()) : text);

    int last[kChannelCount][kLimitKeyCount];
    std::fill(&last[0][0], &last[0][0] + kChannelCount * kLimitKeyCount, -1);
    updateKeys(file, limits, last);
    QVector<QByteArrayList> newSections;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = limits.Channels[ch];
        if (!addKeys(file, ch, limit, last[ch]) && limit.IsSet()) {
            QByteArrayList section;
            for (const QString &line : SafetyLimitsSection(ch, limit))
                section << line.toUtf8();
            newSections << section;
        }
    }
    dropEmptySections(file);

    // each kept line with its own end; new lines with the file's
    QByteArrayList texts;
    QByteArrayList ends;
    for (const TLine &line : file.Lines) {
        // a dropped key line may have keys to add below it
        if (!line.Drop) {
            texts << shown(line);
            ends << line.End;
        }
        for (const QByteArray &below : line.Below) {
            texts << below;
            ends << file.LineEnd;
        }
    }
    for (const QByteArrayList &section : newSections) {
        if (!texts.isEmpty() && !texts.back().trimmed().isEmpty()) {
            texts << QByteArray();
            ends << file.LineEnd;
        }
        for (const QByteArray &line : section) {
            texts << line;
            ends << file.LineEnd;
        }
    }

    QByteArray result = marked ? kByteOrderMark : QByteArray();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const bool final = i + 1 == texts.size();
        result += texts[i] + (ends[i].endsWith('\n') || final ? ends[i] : file.LineEnd);
    }
    return result;
}
