// Command-line options of the bench device. Numbers are read strictly: the whole text must be the
// number, so a typo stops the program instead of running a different stream.
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

// Succeeds only when from_chars consumes the whole text, so "12x", " 12", "+5" and out-of-range
// values fail; for floating types the finite check also rejects the "inf" and "nan" spellings that
// from_chars accepts.
template <typename T>
bool readNumber(const std::string &text, T &value)
{
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return false;
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(value);
    return true;
}

// Zero is rejected as well, so none of these options can be set back to its 0 default from the
// command line.
bool readSeconds(const std::string &text, double &seconds)
{
    return readNumber(text, seconds) && seconds > 0;
}

// A chance lies in (0, 1]; a fault is turned off by leaving its option out, not by giving it 0.
bool readChance(const std::string &text, double &chance)
{
    return readNumber(text, chance) && chance > 0 && chance <= 1;
}

// One row per fault option: the BenchOptions field it writes through the member pointer, and the
// chance used when no "=P" follows the name.
struct Fault
{
    const char *name;
    double BenchOptions::*chance;
    double byDefault;
};

// Faults that take an optional "=P"; the default is what makes a useful demonstration.
constexpr Fault kFaults[] = {
    {"--split", &BenchOptions::split, 0.3},
    {"--crlf", &BenchOptions::crlf, 1},
    {"--cr-etx", &BenchOptions::crEtx, 1},
    {"--etx", &BenchOptions::etx, 1},
    {"--lf-inside", &BenchOptions::lfInside, 0.1},
    {"--nul", &BenchOptions::nul, 0.05},
    {"--lower", &BenchOptions::lower, 0.05},
    {"--garbage", &BenchOptions::garbage, 0.05},
};

// Pairs an option name with the BenchOptions field that receives its value through readSeconds.
struct SecondsOption
{
    const char *name;
    double BenchOptions::*seconds;
};

// Options that take seconds above 0.
constexpr SecondsOption kSecondsOptions[] = {
    {"--duration", &BenchOptions::duration},
    {"--hangup-after", &BenchOptions::hangupAfter},
    {"--heat-lag", &BenchOptions::heatLag},
    {"--drop-every", &BenchOptions::dropEvery},
    {"--away", &BenchOptions::away},
};

// Linear lookup by exact name; nullptr tells parseOptions that the option is not a seconds option.
const SecondsOption *secondsOption(const std::string &name)
{
    for (const SecondsOption &option : kSecondsOptions) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

// Options that shape the generated stream; a replay sends the recording's own lines at their own
// times, so none of them means anything with it.
constexpr const char *kGeneratedOnly[] = {"--framing", "--baud", "--fast", "--rate", "--count", "--seed",
                                          "--heat-lag", "--overlong", "--garbage-only"};

// Chance per line of the overlong filler when --overlong gives only a length.
constexpr double kOverlongRate = 0.02;
// These bounds are quoted word for word in the matching "expected" messages of parseOptions, so
// both must change together.
constexpr int kOverlongMax = 1000000;
constexpr int kBaudMax = 4000000;

// Options that only make sense together; name is an option given on the command line.
bool checkCombinations(const BenchOptions &options, const std::vector<std::string> &given, std::string &error)
{
    // Matches the name as recorded, after any "=value" was cut off, so "--speed=2" counts as
    // --speed.
    const auto wasGiven = [&given](const std::string &name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    if (!options.replay.empty()) {
        // Each conflicting name is listed once even when given twice, in the order it was first
        // given.
        std::vector<std::string> conflicting;
        for (const std::string &name : given) {
            // A replay rejects any option from kGeneratedOnly or kFaults, the flags --fast and
            // --garbage-only included.
            const bool generatedOnly =
                std::any_of(std::begin(kGeneratedOnly), std::end(kGeneratedOnly), [&](const char *n) { return name == n; })
                || std::any_of(std::begin(kFaults), std::end(kFaults), [&](const Fault &f) { return name == f.name; });
            if (generatedOnly && std::find(conflicting.begin(), conflicting.end(), name) == conflicting.end())
                conflicting.push_back(name);
        }
        if (!conflicting.empty()) {
            error = "--replay sends the recording's own lines at their own times, so ";
            for (size_t k = 0; k < conflicting.size(); ++k)
                error += (k == 0 ? "" : k + 1 == conflicting.size() ? " and " : ", ") + conflicting[k];
            error += conflicting.size() == 1 ? " does not apply" : " do not apply";
            return false;
        }
    } else if (wasGiven("--speed")) {
        // Checked only when no replay is set; with --replay, --speed passes.
        error = "--speed is the pace of a replay: it needs --replay";
        return false;
    }
    // --away has a default of 3, so it is judged by having been given, not by its value; dropEvery
    // stays 0 only when --drop-every was left out, since readSeconds refuses 0.
    if (wasGiven("--away") && options.dropEvery == 0) {
        error = "--away is how long a dropped device stays away: it needs --drop-every";
        return false;
    }
    return true;
}

} // namespace

// Walks argv once, writing each option into options as it goes, so on Error or an early Help or
// Version the options read so far are already set.
ParseResult parseOptions(int argc, char **argv, BenchOptions &options, std::string &error)
{
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        const auto eq = arg.find('=');
        // Only arguments starting with "--" split at the first '=', so "--link=a=b" gives the path
        // "a=b" while "-h=1" stays one unknown name.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }

        // Help and version return at once, so options after them are never checked, while an error
        // before them has already returned.
        if (name == "--help" || name == "-h")
            return ParseResult::Help;
        if (name == "--version")
            return ParseResult::Version;
        // Names are recorded with repeats, before their values are checked, for checkCombinations
        // at the end.
        given.push_back(name);

        // isFault sends a fault name past the valued-option checks below.
        bool isFault = false;
        for (const Fault &fault : kFaults) {
            if (name != fault.name)
                continue;
            isFault = true;
            double chance = fault.byDefault;
            // Without "=P" the table's default applies; a later occurrence of the same fault
            // overwrites an earlier one.
            if (hasValue && !readChance(value, chance)) {
                error = name + ": the chance per line must be a number above 0 and at most 1, not \"" + value + "\"";
                return ParseResult::Error;
            }
            options.*fault.chance = chance;
        }
        if (isFault)
            continue;

        if (name == "--fast" || name == "--garbage-only") {
            // Flags reject "=value" rather than ignore it.
            if (hasValue) {
                error = name + " takes no value";
                return ParseResult::Error;
            }
            (name == "--fast" ? options.fast : options.garbageOnly) = true;
            continue;
        }

        // Valued options take their value after '=' or from the next argument, whatever that
        // argument is, so "--count --fast" reads "--fast" as the count and fails.
        static const char *const kValued[] = {"--framing", "--baud", "--rate", "--count", "--link", "--seed",
                                              "--linger", "--wait", "--overlong", "--replay", "--speed"};
        const SecondsOption *seconds = secondsOption(name);
        bool valued = seconds != nullptr;
        for (const char *known : kValued)
            valued = valued || name == known;
        if (!valued) {
            error = "unknown option \"" + arg + "\" (see --help)";
            return ParseResult::Error;
        }
        if (!hasValue) {
            // A valued option given as the last argument has nothing to take.
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return ParseResult::Error;
            }
            value = argv[++i];
        }

        // wanted names the expected form for the single message built below; each branch sets it
        // along with ok.
        bool ok = true;
        const char *wanted = "";
        if (seconds) {
            ok = readSeconds(value, options.*(seconds->seconds));
            wanted = "seconds above 0";
        } else if (name == "--framing") {
            // Any word but single writes Multi before ok is checked; a wrong word then ends in the
            // error below.
            ok = value == "multi" || value == "single";
            options.framing = value == "single" ? Framing::Single : Framing::Multi;
            wanted = "multi or single";
        } else if (name == "--baud") {
            // baud is an int, so from_chars stops at the '.' of "9600.5" and the whole-text check
            // fails.
            ok = readNumber(value, options.baud) && options.baud > 0 && options.baud <= kBaudMax;
            wanted = "a whole number of bits per second from 1 to 4000000";
        } else if (name == "--rate") {
            // rate is a double, so forms such as "0.5" or "1e1" are read.
            ok = readNumber(value, options.rate) && options.rate > 0;
            wanted = "lines per second above 0";
        } else if (name == "--count") {
            ok = readNumber(value, options.count) && options.count > 0;
            wanted = "a whole number of lines of 1 or more";
        } else if (name == "--link") {
            // --link and --replay only require non-empty text; the path itself is not looked at
            // here.
            ok = !value.empty();
            options.link = value;
            wanted = "a path";
        } else if (name == "--seed") {
            // seed is a 32-bit unsigned value: "-1" and values past 4294967295 fail in from_chars,
            // and 0 is accepted.
            ok = readNumber(value, options.seed);
            wanted = "a whole number from 0 to 4294967295";
        } else if (name == "--wait") {
            // Unlike the seconds options, --wait and --linger accept 0.
            ok = readNumber(value, options.wait) && options.wait >= 0;
            wanted = "seconds, 0 or more";
        } else if (name == "--linger") {
            ok = readNumber(value, options.linger) && options.linger >= 0;
            wanted = "seconds, 0 or more";
        } else if (name == "--replay") {
            ok = !value.empty();
            options.replay = value;
            wanted = "a recording (a .csv file)";
        } else if (name == "--speed") {
            ok = readNumber(value, options.speed) && options.speed > 0;
            wanted = "a factor above 0";
        } else if (name == "--overlong") {
            // N or N,P
            const auto comma = value.find(',');
            // Reset first so the default applies when no ",P" follows; with no comma, substr(0,
            // npos) is the whole value, so "500" gives length 500 at 0.02, "500,0.1" gives 500 at
            // 0.1, and "500," fails on the empty chance.
            options.overlongRate = kOverlongRate;
            ok = readNumber(value.substr(0, comma), options.overlong) && options.overlong > 0
                 && options.overlong <= kOverlongMax
                 && (comma == std::string::npos || readChance(value.substr(comma + 1), options.overlongRate));
            wanted = "a length from 1 to 1000000, optionally followed by \",P\" with a chance above 0 and at most 1";
        }
        if (!ok) {
            // The message quotes the value as received, so an empty "--count=" shows as "".
            error = name + ": expected " + wanted + ", not \"" + value + "\"";
            return ParseResult::Error;
        }
    }
    // Combinations are judged only after every argument is read, so the order of options on the
    // command line does not matter to them.
    return checkCombinations(options, given, error) ? ParseResult::Run : ParseResult::Error;
}

// Returns a string literal, which lives for the whole program, so the caller may keep the pointer.
const char *helpText()
{
    return R"(Usage: bench-device [OPTION]...
Plays the measuring device of the test bench on a pseudo-terminal: streams readings as the
device's ASCII lines and reports the set-point bytes it receives.

Standard output: the first line is the path of the slave device (for the recorder to open);
then one line per byte received, with the seconds since the start: "set-point N at T s" for
1..99, a note for any other byte.
Standard error: a line when the device goes away and when it comes back (--drop-every), and a
one-line summary at exit (lines and bytes sent, set-points received, absences).

Line format: a tag letter followed by a five-character value, a zero-padded whole number
("V00118", a negative one as "-0012"), ended by CR (0x0D).
  multi framing:  V.....A.....R.....C.....  all four readings on one line
  single framing: one reading per line, in the order V, A, R, C
About one line in 50 is a raw packet "P" + 5 digits (a packet counter) instead.

Value scales (the multiplier to set in the recorder's configuration):
  V  supply voltage in tenths of a volt        V00121 = 12.1 V     multiplier 0.1
  A  current in hundredths of an ampere        A00255 = 2.55 A     multiplier 0.01
  R  engine speed in revolutions per minute    R01500 = 1500 rpm   multiplier 1
  C  temperature in tenths of a degree Celsius C00253 = 25.3 C     multiplier 0.1

The engine answers the set-point bytes it receives:
  rpm          target = set-point x 30 (idle 600 rpm before any); after each set-point the rpm
               moves to the target as 1 - exp(-t / 2 s): 63 % of the way after 2 s, 95 % after 6 s
  current      rises with the rpm: 1.4 A at 600 rpm, 4.5 A at 2970 rpm (set-point 99)
  voltage      12.6 V less 0.15 V per ampere: about 12.4 V at idle, 11.9 V at full rpm
  temperature  heads for a level set by the rpm, 22 C (the air around) plus 110 C x (rpm / 2970)^2,
               as 1 - exp(-t / --heat-lag); it cools back the same way when the rpm falls.
               With the default --heat-lag of 60 s, holding set-point 85 or more passes 90 C
               within two minutes (99: after about one); set-point 70 settles at 77 C, 50 at
               50 C, 30 at 32 C
Each reading carries a little noise. Simulated time advances per line by the line's time on the
wire at --baud (10 bits per byte), or by 1/--rate when that is longer, also with --fast.

Stream:
  --framing multi|single  framing of the lines (default multi)
  --baud N                pace the bytes as a line at N baud would (default 19200: 1920 bytes/s);
                          bytes that nobody reads for a second are lost, as on a real line
  --fast                  write as fast as the reader takes the bytes (block while the line is full)
  --rate N                at most N lines per second (e.g. 10 for a calm demonstration)
  --count N               stop after N lines
  --duration S            stop after S seconds (default: run until interrupted)
  --wait S                wait S seconds before the first line, so that a reader which empties
                          the line when it opens the port (as the recorder does) misses nothing
  --linger S              on stopping, wait up to S seconds for the bytes still queued to be
                          read before hanging up (default 2)
  --seed N                seed of the pseudo-random generator (default 20240611): the same seed
                          and the same set-points give the same stream
  --heat-lag S            time constant of the temperature in seconds of simulated time
                          (default 60; e.g. 5 to see it pass 90 C within seconds)
  --link PATH             make PATH (e.g. run/COM1) a symbolic link to the slave device,
                          replacing an existing link; removed at exit

Replay (instead of the engine model):
  --replay FILE.csv       send the lines received in a recording made by the recorder, each at
                          its elapsed_s, followed by CR; rows with an event are not sent. Then
                          linger and end as the stream does. The whole file is checked first: one
                          that cannot be read, has another header than
                          time,elapsed_s,V,A,RPM,C,setpoint,event,line or a malformed row stops
                          the program (status 2) before anything is sent.
                          Not with --framing, --baud, --fast, --rate, --count, --seed, --heat-lag
                          or the faults; --link, --wait, --linger, --duration, --hangup-after,
                          --drop-every and --away apply.
  --speed X               replay X times faster than recorded (default 1; above 0)

A device that comes and goes:
  --drop-every S          after every S seconds of streaming the device goes away: it hangs up
                          (the recorder sees its port go), removes its --link and stays away,
                          then comes back as a new pseudo-terminal with the link pointing at it
                          and streams on (a replay goes on where it stopped)
  --away S                how long each absence lasts (default 3); needs --drop-every

Faults (combinable; P is the chance per line, above 0 and at most 1):
  --split[=P]             write the line in 2 to 4 pieces with pauses of 1 to 5 ms (default 0.3)
  --crlf[=P]              end the line with CR LF (default 1)
  --cr-etx[=P]            end the line with CR then ETX (default 1)
  --etx[=P]               end the line with ETX alone (default 1)
                          when several endings are due, one of them is picked at random
  --lf-inside[=P]         put line feeds inside the line (default 0.1)
  --nul[=P]               put a NUL byte inside the line (default 0.05)
  --lower[=P]             write a tag in lower case (default 0.05)
  --overlong N[,P]        send N bytes without a terminator before the line (default P 0.02)
  --garbage[=P]           send 1 to 24 random bytes after the line (default 0.05)
  --garbage-only          send nothing but random bytes, in chunks of 16 to 64 (a chunk counts
                          as a line for --count)
  --hangup-after S        hang up after S seconds (close the device side of the line) and exit

  -h, --help              show this text
  --version               show the version

Exit status: 0 when the stream ends, on hang-up or on SIGINT/SIGTERM; 1 when the
pseudo-terminal or the link cannot be made; 2 for a wrong option or a recording that cannot be
replayed.
)";
}
