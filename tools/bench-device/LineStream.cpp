// The bytes the device sends, built from the engine model with the requested faults mixed in.
#include "LineStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Line endings are built from these bytes in terminator(); CR alone is the ending when no other is
// due.
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kEtx = 0x03;
// Turns a step's bytes into time on the wire: a 25-byte multi line (four six-character fields plus
// CR) at 19200 baud takes 25 * 10 / 19200, about 0.013 s.
constexpr int kBitsPerByte = 10;        // start bit, 8 data bits, stop bit
constexpr int kValueMax = 99999;
// A negative value keeps four digits after its sign, so -12345 is sent as "-9999" and the field
// stays five characters long.
constexpr int kNegativeMax = 9999;      // the sign takes one of the five characters
constexpr int kPacketModulo = 100000;
constexpr const char kTags[] = "VARC";

} // namespace

// Always five characters: 118 gives "00118", -12 gives "-0012", 123456 is clamped to "99999"; the
// buffer of 8 holds the five plus the terminating NUL.
std::string valueText(int value)
{
    char text[8];
    if (value < 0)
        std::snprintf(text, sizeof text, "-%04d", std::min(-value, kNegativeMax));
    else
        std::snprintf(text, sizeof text, "%05d", std::min(value, kValueMax));
    return text;
}

LineStream::LineStream(const BenchOptions &options)
    : m_options(options)
    , m_random(options.seed)
    , m_engine(options.heatLag)
{
}

bool LineStream::due(double chance)
{
    // The short-circuit means a chance of 0 draws nothing from the generator, so a fault that is
    // off does not shift the rest of the seeded stream.
    return chance > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < chance;
}

int LineStream::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

std::string LineStream::readings()
{
    // The tag index 0..3 picks both the reading and its letter from kTags, so the switch and the
    // order of kTags must stay in step.
    const auto field = [this](int tag) {
        int value = 0;
        switch (tag) {
        case 0: value = m_engine.voltsTenths(m_random); break;
        case 1: value = m_engine.ampsHundredths(m_random); break;
        case 2: value = m_engine.rpm(m_random); break;
        default: value = m_engine.celsiusTenths(m_random); break;
        }
        return kTags[tag] + valueText(value);
    };
    if (m_options.framing == Framing::Single) {
        const int tag = m_nextTag;
        // Single framing rotates through the four readings, one per line: V, A, R, C, then V
        // again.
        m_nextTag = (m_nextTag + 1) % 4;
        return field(tag);
    }
    return field(0) + field(1) + field(2) + field(3);
}

// Faults inside the line, before its terminator.
void LineStream::applyFaults(std::string &line)
{
    if (due(m_options.lower)) {
        // one tag: the line's own in single framing, any of the four in a multi-field line
        std::vector<size_t> tags;
        // Any upper-case letter counts as a tag; in a packet line that is the P.
        for (size_t i = 0; i < line.size(); ++i)
            if (std::isupper(static_cast<unsigned char>(line[i])))
                tags.push_back(i);
        if (!tags.empty()) {
            const size_t at = tags[size_t(between(0, int(tags.size()) - 1))];
            line[at] = char(std::tolower(static_cast<unsigned char>(line[at])));
        }
    }
    if (due(m_options.lfInside)) {
        // Positions 1..size-1 keep the first byte in front and the last byte last; the second
        // insert sees the line already lengthened.
        for (int n = between(1, 2); n > 0; --n)
            line.insert(size_t(between(1, int(line.size()) - 1)), 1, kLf);
    }
    if (due(m_options.nul))
        line.insert(size_t(between(1, int(line.size()) - 1)), 1, '\0');
}

std::string LineStream::terminator()
{
    // Each ending is rolled on its own; when several are due, one is picked evenly, so --crlf and
    // --etx both at 1 give CR LF or ETX with equal chance.
    std::vector<std::string> endings;
    if (due(m_options.crlf))
        endings.push_back({kCr, kLf});
    if (due(m_options.crEtx))
        endings.push_back({kCr, kEtx});
    if (due(m_options.etx))
        endings.push_back({kEtx});
    if (endings.empty())
        return {kCr};
    return endings[size_t(between(0, int(endings.size()) - 1))];
}

std::string LineStream::randomBytes(int n)
{
    std::string bytes(size_t(n), '\0');
    for (char &b : bytes)
        b = static_cast<char>(between(0, 255));
    return bytes;
}

// Printable bytes without a terminator or line feed, for the overlong line.
std::string LineStream::filler(int n)
{
    std::string bytes(size_t(n), '\0');
    for (char &b : bytes)
        b = static_cast<char>(between(' ', '~'));
    return bytes;
}

Step LineStream::next()
{
    Step step;
    std::string bytes;
    if (m_options.garbageOnly) {
        bytes = randomBytes(between(16, 64));
    } else {
        // The filler goes in front of the line with no terminator of its own, so the reader sees
        // it run straight into the line that follows.
        if (m_options.overlong > 0 && due(m_options.overlongRate))
            bytes = filler(m_options.overlong);
        std::string line;
        if (between(1, kPacketEvery) == 1) {
            m_packet = (m_packet + 1) % kPacketModulo;
            line = "P" + valueText(m_packet);
        } else {
            line = readings();
        }
        applyFaults(line);
        bytes += line + terminator();
        if (due(m_options.garbage))
            bytes += randomBytes(between(1, 24));
    }

    if (due(m_options.split) && bytes.size() >= 2) {
        // Cuts are distinct positions in 1..size-1, so each piece has at least one byte, and
        // capping the count at the size lets the loop finish; only the first piece has no pause.
        const int pieces = std::min(between(2, 4), int(bytes.size()));
        std::vector<int> cuts;
        while (int(cuts.size()) < pieces - 1) {
            const int cut = between(1, int(bytes.size()) - 1);
            if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end())
                cuts.push_back(cut);
        }
        std::sort(cuts.begin(), cuts.end());
        int from = 0;
        for (size_t k = 0; k <= cuts.size(); ++k) {
            const int to = k < cuts.size() ? cuts[k] : int(bytes.size());
            step.pieces.push_back({bytes.substr(size_t(from), size_t(to - from)), k == 0 ? 0 : between(1, 5)});
            from = to;
        }
    } else {
        step.pieces.push_back({bytes, 0});
    }

    // The engine advances only after the line is built, so this line's readings show the state
    // before the step; at --rate 10 a 0.013 s line still counts as 0.1 s.
    step.seconds = double(bytes.size()) * kBitsPerByte / m_options.baud;
    if (m_options.rate > 0)
        step.seconds = std::max(step.seconds, 1 / m_options.rate);
    m_engine.advance(step.seconds);
    return step;
}
