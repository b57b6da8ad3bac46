// Program outcomes as words.
#include "programs/ProgramOutcome.h"

QString OutcomeWord(TProgramOutcome outcome)
{
    switch (outcome) {
    case TProgramOutcome::Done:
        return QStringLiteral("done");
    case TProgramOutcome::Limit:
        return QStringLiteral("limit");
    case TProgramOutcome::Stopped:
        return QStringLiteral("stopped");
    case TProgramOutcome::Hand:
        return QStringLiteral("hand");
    case TProgramOutcome::DeviceLost:
        return QStringLiteral("device-lost");
    case TProgramOutcome::Unchecked:
        return QStringLiteral("unchecked");
    }
    // Every enumerator returns above; this empty word is reached only by a value outside the enum,
    // such as one cast from an int.
    return {};
}
