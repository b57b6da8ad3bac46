// cfgtool: shows and edits the recorder's 128-byte configuration file "Cfg" through the record
// the recorder itself uses, so the file is always what the configuration dialog would write.
#include "config/ConfigData.h"
#include "config/LineSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Exit statuses: 2 when the command line is wrong and nothing is written, 1 when a file cannot be
// read or written.
constexpr int kUsageError = 2;
constexpr int kFileError = 1;
// print() pads field names to this many columns with %-*s, so the values line up.
constexpr int kNameWidth = 14;

// In the record's channel order: the group of index i.
struct ChannelFields
{
    // parseAssignment() matches this letter against the key's first character and treats the rest
    // as the field name: "vmult" gives group 0, field "mult".
    char key;               // first letter of the keys: vmin, vmax, vmult, vdec
    const char *name;       // V, A, R, C as in the record's accessors
    const char *what;
};

// The entry at index i is passed as i to Channel() and SetChannel(), so the order must follow the
// record's channel groups.
const ChannelFields kChannels[TConfigData::kChannelGroups] = {
    {'v', "V", "voltage"},
    {'a', "A", "current"},
    {'r', "R", "rpm"},
    {'c', "C", "temperature"},
};

// Bytes of the record that no field uses; shown so that a stray value there is seen.
struct UnusedRange { int from; int count; };
// Offsets 37 to 39 and 121 to 127; the second range ends exactly at the 128th byte.
constexpr UnusedRange kUnused[] = {{37, 3}, {121, 7}};

void usage(std::FILE *to)
{
    // Written to stdout for --help, and to stderr when no arguments are given.
    std::fputs(R"(Usage: cfgtool FILE                 show every field of the configuration file
       cfgtool FILE KEY=VALUE...       set fields and save
       cfgtool --help | --version

FILE is the recorder's 128-byte configuration file, normally "Cfg" in its working folder.
When setting, an existing FILE is loaded first (bytes no field uses are kept as they are);
otherwise the record starts all zero. Every value is checked before anything is written: one
wrong value writes nothing and exits with status 2.

Keys (choices are stored as the index of the item chosen in the configuration dialog):
  port=TEXT        the text after "COM", at most 15 characters ("1" opens COM1; a text
                   beginning with 0 opens no port)
  speed=0..4       19200, 9600, 4800, 2400, 1200 baud
  parity=0..2      none, even, odd
  databits=0..1    seven, eight (a pseudo-terminal needs eight and no parity)
  stopbits=0..1    one, two
  polling=0..5     sample time 1, 2, 5, 10, 30, 60 s
  simulation=0|1   1: readings are made up, no device
  singlepackets=0|1  0: several tagged readings per line, 1: one reading per line
  Per channel, X one of v (voltage), a (current), r (rpm), c (temperature):
  Xmin=N Xmax=N    the meter's scale, whole numbers
  Xmult=R          multiplier applied to every reading (e.g. 0.1)
  Xdec=N           decimals shown (0 to 3 are formatted)

Example, for the bench device on a pseudo-terminal linked as COM1:
  cfgtool Cfg port=1 speed=0 parity=0 databits=1 stopbits=0 polling=0 \
      vmin=0 vmax=15 vmult=0.1 vdec=1 amin=0 amax=10 amult=0.01 adec=2 \
      rmin=0 rmax=3000 rmult=1 rdec=0 cmin=0 cmax=100 cmult=0.1 cdec=1
)",
               to);
}

// from_chars refuses a leading '+', spaces and values outside int32_t (for example "3000000000"),
// and the text must be used up entirely.
bool readInt(const std::string &text, int32_t &value)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

bool readDouble(const std::string &text, double &value)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Accepts forms such as "0.1" and "1e-3"; "inf" and "nan" are refused by isfinite.
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(value);
}

std::string doubleText(double value)
{
    char text[64];
    const auto [ptr, ec] = std::to_chars(text, text + sizeof text, value);
    // to_chars with no precision gives the shortest text that reads back as the same double, so
    // 0.1 prints as "0.1" rather than 0.1000000000000000055.
    return ec == std::errc() ? std::string(text, ptr) : std::string("?");
}

// What a stored choice means: its item's description, or the field's default.
template <typename T, size_t N>
std::string choice(int32_t value, const TChoice<T> (&choices)[N], const char *fallback)
{
    // When ChoiceAt finds no item for the stored value, the text says so and names the fallback,
    // which is the description of the field's default.
    if (const TChoice<T> *c = ChoiceAt(choices, value))
        return c->Description;
    return std::string("not a choice: ") + fallback;
}

// The description of the field's default setting.
template <typename T, size_t N>
const char *describe(const TChoice<T> (&choices)[N], T value)
{
    // When ChoiceFor finds no item for the default, the fallback text is empty.
    const TChoice<T> *c = ChoiceFor(choices, value);
    return c ? c->Description : "";
}

void printField(const char *name, const std::string &value, const std::string &meaning)
{
    // Each line shows the padded name, the raw value and its meaning in parentheses.
    std::printf("%-*s %s (%s)\n", kNameWidth, name, value.c_str(), meaning.c_str());
}

std::string portText(const char *port)
{
    std::string text = "\"";
    for (const char *p = port; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Control bytes, bytes above 0x7E, the quote and the backslash become \xHH. A stored a"b
        // prints as "a\x22b", so the value stays on one line and can be read back without doubt.
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            text += escaped;
        } else {
            text += char(c);
        }
    }
    return text + "\"";
}

void print(const TConfigData &record)
{
    char port[TConfigData::kPortSize];
    record.Port(port);
    // Matches the help text: empty or starting with '0' means no port; anything else names COM
    // followed by the text.
    printField("Port", portText(port),
               port[0] == '\0' ? "empty: no port" : port[0] == '0' ? "no port" : std::string("device COM") + port);
    printField("Speed", std::to_string(record.Speed()),
               choice(record.Speed(), kSpeedChoices, describe(kSpeedChoices, kSpeedDefault)));
    printField("Parity", std::to_string(record.Parity()),
               choice(record.Parity(), kParityChoices, describe(kParityChoices, kParityDefault)));
    printField("StopBits", std::to_string(record.StopBits()),
               choice(record.StopBits(), kStopBitsChoices, describe(kStopBitsChoices, kStopBitsDefault)));
    printField("DataBits", std::to_string(record.DataBits()),
               choice(record.DataBits(), kDataBitsChoices, describe(kDataBitsChoices, kDataBitsDefault)));
    // Polling gets a fixed fallback instead of a default's description.
    printField("Polling", std::to_string(record.Polling()),
               choice(record.Polling(), kPollingChoices, "the sample time stays as it was"));
    printField("Simulation", std::to_string(record.Simulation()),
               record.Simulation() == 0 ? "readings from the device" : "simulated readings");
    printField("SinglePackets", std::to_string(record.SinglePackets()),
               record.SinglePackets() == 0   ? "several tagged readings per line"
               : record.SinglePackets() == 1 ? "one reading per line"
                                             : "neither framing: lines give no readings");
    for (int i = 0; i < TConfigData::kChannelGroups; ++i) {
        const ChannelFields &ch = kChannels[i];
        const TChannelConfig group = record.Channel(i);
        const std::string name = ch.name;
        const int32_t dec = group.Dec;
        printField((name + "Min").c_str(), std::to_string(group.Min), std::string(ch.what) + " meter, lower end");
        printField((name + "Max").c_str(), std::to_string(group.Max), std::string(ch.what) + " meter, upper end");
        printField((name + "Dec").c_str(), std::to_string(dec),
                   dec >= 0 && dec <= 3 ? "decimals shown"
                                        : "decimals shown: " + std::to_string(dec < 0 ? 0 : 3) + ", the nearer of 0 and 3");
        const std::string mult = doubleText(group.Mult);
        printField((name + "Mult").c_str(), mult, std::string(ch.what) + " = received value x " + mult);
    }
    for (const UnusedRange &range : kUnused) {
        std::string bytes;
        for (int k = 0; k < range.count; ++k) {
            char hex[4];
            // Each byte takes " XX" plus the null, which fits in 4 characters. The first byte has
            // no leading space, giving for example "00 00 00".
            std::snprintf(hex, sizeof hex, "%s%02X", k ? " " : "", unsigned(record.Image()[range.from + k]));
            bytes += hex;
        }
        // For example "Unused37" and "Unused121", after the offsets in kUnused.
        const std::string name = "Unused" + std::to_string(range.from);
        printField(name.c_str(), bytes, "bytes " + std::to_string(range.from) + " to "
                                            + std::to_string(range.from + range.count - 1) + ", kept as they are");
    }
}

using Change = std::function<void(TConfigData &)>;

// Turns one KEY=VALUE into a change of the record, or says what is wrong with it.
bool parseAssignment(const std::string &arg, Change &change, std::string &error)
{
    // The split is at the first '=', so the value may itself contain '=': "port=a=b" sets port to
    // "a=b".
    const auto eq = arg.find('=');
    if (eq == std::string::npos) {
        error = "\"" + arg + "\" is not KEY=VALUE";
        return false;
    }
    const std::string key = arg.substr(0, eq);
    const std::string value = arg.substr(eq + 1);

    if (key == "port") {
        // The length limit comes from kPortMaxLength, but the message says 15 in fixed text.
        if (value.size() > size_t(TConfigData::kPortMaxLength)) {
            error = "port: at most 15 characters, not \"" + value + "\"";
            return false;
        }
        for (const char c : value) {
            // Control bytes and DEL are refused; bytes above 0x7F pass.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                error = "port: control characters are not allowed";
                return false;
            }
        }
        // value is captured by copy, because the change runs only after every argument has been
        // checked and the record loaded.
        change = [value](TConfigData &r) { r.SetPort(value.c_str()); };
        return true;
    }

    int32_t number = 0;
    // Leaves the parsed value in number for the lambdas below to capture, and sets error when it
    // fails.
    const auto wholeIn = [&](int32_t low, int32_t high) {
        if (readInt(value, number) && number >= low && number <= high)
            return true;
        error = key + ": expected a whole number from " + std::to_string(low) + " to " + std::to_string(high)
                + ", not \"" + value + "\"";
        return false;
    };

    if (key == "speed" || key == "parity" || key == "databits" || key == "stopbits") {
        // The highest index allowed comes from the size of the choice table; for five speeds that
        // is 0..4.
        const int count = key == "speed"      ? ChoiceCount(kSpeedChoices)
                          : key == "parity"   ? ChoiceCount(kParityChoices)
                          : key == "databits" ? ChoiceCount(kDataBitsChoices)
                                              : ChoiceCount(kStopBitsChoices);
        const int32_t high = count - 1;
        if (!wholeIn(0, high))
            return false;
        // SetLine() takes all four settings at once, so the three not being set are read back from
        // the record at the time the change is applied.
        change = [key, number](TConfigData &r) {
            r.SetLine(key == "speed" ? number : r.Speed(), key == "parity" ? number : r.Parity(),
                      key == "databits" ? number : r.DataBits(), key == "stopbits" ? number : r.StopBits());
        };
        return true;
    }
    if (key == "polling") {
        if (!wholeIn(0, ChoiceCount(kPollingChoices) - 1))
            return false;
        change = [number](TConfigData &r) { r.SetPolling(number); };
        return true;
    }
    if (key == "simulation" || key == "singlepackets") {
        if (!wholeIn(0, 1))
            return false;
        const auto on = static_cast<uint8_t>(number);
        if (key == "simulation")
            change = [on](TConfigData &r) { r.SetSimulation(on); };
        else
            change = [on](TConfigData &r) { r.SetSinglePackets(on); };
        return true;
    }

    // A key of one letter, or one whose first letter matches no group, or one with an unknown rest
    // such as "vfoo", ends at the "unknown key" error.
    for (int i = 0; i < TConfigData::kChannelGroups; ++i) {
        if (key.size() < 2 || key[0] != kChannels[i].key)
            continue;
        const std::string field = key.substr(1);
        if (field == "mult") {
            double mult = 0;
            if (!readDouble(value, mult)) {
                error = key + ": expected a finite number such as 0.1, not \"" + value + "\"";
                return false;
            }
            change = [i, mult](TConfigData &r) {
                TChannelConfig group = r.Channel(i);
                group.Mult = mult;
                r.SetChannel(i, group);
            };
            return true;
        }
        if (field == "min" || field == "max" || field == "dec") {
            // Min, max and dec take any int32_t. A dec outside 0..3 is stored as given, and
            // print() then reports the nearer end.
            if (!wholeIn(INT32_MIN, INT32_MAX))
                return false;
            change = [i, field, number](TConfigData &r) {
                TChannelConfig group = r.Channel(i);
                (field == "min" ? group.Min : field == "max" ? group.Max : group.Dec) = number;
                r.SetChannel(i, group);
            };
            return true;
        }
    }
    error = "unknown key \"" + key + "\" (see --help)";
    return false;
}

// The file's first 128 bytes, or fewer when it is shorter; empty when it cannot be read.
std::vector<char> fileHead(const char *path)
{
    // gcount() gives the bytes actually read: 0 for a missing or unreadable file, and fewer than
    // 128 for a short one.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(TConfigData::kSize);
    in.read(bytes.data(), TConfigData::kSize);
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

bool exists(const char *path)
{
    // A file that exists but cannot be opened for reading is treated here as absent, so the record
    // then starts all zero.
    return std::ifstream(path, std::ios::binary).is_open();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage(stderr);
        return kUsageError;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        usage(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("cfgtool %s\n", ROTAVOLT_VERSION);
        return 0;
    }
    // An empty first argument, or any other one starting with '-', is taken for an option rather
    // than a file name.
    if (first.empty() || first[0] == '-') {
        std::fprintf(stderr, "cfgtool: unknown option \"%s\" (see --help)\n", first.c_str());
        return kUsageError;
    }
    const char *path = argv[1];

    if (argc == 2) {
        // Showing needs all 128 bytes to be present; a short file is reported instead of being
        // loaded.
        if (fileHead(path).size() < size_t(TConfigData::kSize)) {
            std::fprintf(stderr, "cfgtool: %s: no configuration (missing, unreadable or shorter than %d bytes)\n",
                         path, TConfigData::kSize);
            return kFileError;
        }
        TConfigData record;
        record.Load(path);
        print(record);
        return 0;
    }

    // Every assignment is parsed before any file is read, so one bad value writes nothing.
    std::vector<Change> changes;
    for (int i = 2; i < argc; ++i) {
        Change change;
        std::string error;
        if (!parseAssignment(argv[i], change, error)) {
            std::fprintf(stderr, "cfgtool: %s; nothing written\n", error.c_str());
            return kUsageError;
        }
        // Changes run in command-line order, so a repeated key keeps its last value: "speed=1
        // speed=3" stores 3.
        changes.push_back(change);
    }

    TConfigData record;
    if (exists(path)) {
        // A short file only draws a warning; Load() is still called on it.
        if (fileHead(path).size() < size_t(TConfigData::kSize))
            std::fprintf(stderr, "cfgtool: %s is shorter than %d bytes, not a configuration: starting from zero\n",
                         path, TConfigData::kSize);
        record.Load(path);
    }
    for (const Change &change : changes)
        change(record);
    // the recorder's dialog says nothing when it cannot write; here a failed write must be said
    if (!record.Save(path)) {
        // Exits with status 1 when Save() reports failure, after any earlier output has gone to
        // stderr.
        std::fprintf(stderr, "cfgtool: cannot write %s\n", path);
        return kFileError;
    }
    return 0;
}
