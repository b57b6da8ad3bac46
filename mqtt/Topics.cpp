// Topic names.
#include "mqtt/Topics.h"

#include "mqtt/BrokerAddress.h"

namespace {

constexpr char kRoot[] = "rotavolt/";
// The size of the literal counts its terminating null, so one is taken off: "rotavolt/" gives 9.
constexpr qsizetype kRootLength = sizeof kRoot - 1;

} // namespace

const char *TopicWord(TTopic topic)
{
    switch (topic) {
    case TTopic::Status:
        return "status";
    case TTopic::Readings:
        return "readings";
    case TTopic::Events:
        return "events";
    case TTopic::Steps:
        return "steps";
    }
    // Reached only for a value outside the four cases above, which yields an empty word.
    return "";
}

QByteArray TopicName(QStringView bench, TTopic topic)
{
    return kRoot + bench.toUtf8() + '/' + TopicWord(topic);
}

bool SplitTopicName(QByteArrayView name, QString *bench, TTopic *topic)
{
    if (!name.startsWith(QByteArrayView(kRoot, kRootLength)))
        return false;
    const QByteArrayView rest = name.sliced(kRootLength);
    const qsizetype slash = rest.lastIndexOf('/');
    // A slash at 0 means an empty bench level, as in "rotavolt//status", and no slash gives -1;
    // both are refused.
    if (slash <= 0)
        return false;
    const QByteArrayView word = rest.sliced(slash + 1);
    for (const TTopic t : kTopics) {
        if (word == TopicWord(t)) {
            const QString level = QString::fromUtf8(rest.first(slash));
            // Decoding replaces bytes that are not valid UTF-8, so a level whose bytes change when
            // encoded again is refused along with names IsBenchName rejects.
            if (!IsBenchName(level) || level.toUtf8() != rest.first(slash))
                return false;
            *bench = level;
            *topic = t;
            return true;
        }
    }
    return false;
}
