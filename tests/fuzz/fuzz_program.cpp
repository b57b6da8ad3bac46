// Any text as a bench program, and any text as the profile it names (the input after its first
// NUL byte): reading never fails but with FILE:LINE or FILE and nothing kept; a program that
// reads can run (CheckProgram), unrolls into at most kMaxRunSteps steps that all run, and is
// written as text that reads back to the same program.
#include "programs/BenchProgram.h"
#include "programs/ProfileFile.h"
#include "programs/Waveform.h"

#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString profileText = nul < 0 ? QString() : QString::fromUtf8(bytes.mid(nul + 1));
    const TProfileReader reader = [&profileText](const QString &, QVector<TProfilePoint> *points) {
        return ReadProfileText(profileText, points);
    };

    const TProgramParse parse = ParseProgram(text, QStringLiteral("f"), reader);
    if (!parse.Ok) {
        check(parse.Error.startsWith(QStringLiteral("f:")));
        check(parse.ErrorLine >= 0 && parse.Program.Steps.isEmpty());
        return 0;
    }
    check(CheckProgram(parse.Program).isEmpty());
    const QVector<TBenchStep> run = ExpandProgram(parse.Program);
    check(!run.isEmpty() && run.size() <= kMaxRunSteps);
    for (const TBenchStep &step : run) {
        check(step.Runs());
        if (step.Kind == TStepKind::Sine || step.Kind == TStepKind::Chirp)
            check(WaveLow(step) >= kMinSetPoint && WaveHigh(step) <= parse.Program.MaxSetPoint);
        if (step.Kind == TStepKind::Profile) {
            check(!step.Profile.isEmpty() && step.Profile.first().Us == 0);
            for (int i = 1; i < step.Profile.size(); ++i)
                check(step.Profile[i].Us >= step.Profile[i - 1].Us);
        }
    }

    // written and read again, the profile read again the same
    const QString written = ProgramText(parse.Program);
    const TProgramParse again = ParseProgram(written, QStringLiteral("f"), reader);
    check(again.Ok && again.Program == parse.Program && ProgramText(again.Program) == written);
    return 0;
}
