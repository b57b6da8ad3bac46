// Any bytes from a broker as a bench's message: reading them never crashes, an accepted message
// holds only sane values (finite readings, set-points 1 to 99 or none, a known event), and
// writing an accepted message again reads back to the same values. The first byte picks the
// topic, the rest is the payload.
#include "mqtt/MessageReader.h"
#include "mqtt/MessageText.h"

#include <cmath>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool saneSetPoint(int setPoint)
{
    return setPoint == kNoSetPoint || IsSetPoint(setPoint);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const TTopic topic = kTopics[data[0] % 4];
    const QByteArray name = TopicName(u"b", topic);
    const QByteArrayView payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const TMessageRead read = ReadBenchMessage(name, payload);
    if (!read.Ok()) {
        check(!read.Why.isEmpty());
        return 0;
    }
    const TBenchMessage &m = read.Message;
    check(m.Topic == topic && m.Bench == QLatin1String("b"));
    TMessageWriter writer(QStringLiteral("b"));
    switch (topic) {
    case TTopic::Readings: {
        check(!m.Lines.isEmpty() && m.Lines.size() <= kMaxLinesPerMessage);
        for (const TBenchLine &line : m.Lines) {
            check(saneSetPoint(line.Setpoint));
            for (int ch = 0; ch < kChannelCount; ++ch)
                check(!line.Readings.Present[ch] || std::isfinite(line.Readings.Value[ch]));
        }
        const TMessageRead again = ReadBenchMessage(name, writer.Lines(m.Lines.constData(), int(m.Lines.size())));
        check(again.Ok() && again.Message.Lines == m.Lines);
        break;
    }
    case TTopic::Events: {
        check(m.Event.Event != TRecordEvent::None && saneSetPoint(m.Event.Setpoint));
        const TMessageRead again = ReadBenchMessage(name, writer.Event(m.Event));
        check(again.Ok() && again.Message.Event == m.Event);
        break;
    }
    case TTopic::Status: {
        if (!m.Status.Online)
            break;
        check(m.Status.Status.Step >= 0);
        const TMessageRead again =
            ReadBenchMessage(name, writer.Status(m.Status.Status, m.Status.EpochMs, m.Status.UtcOffsetSeconds));
        check(again.Ok() && again.Message.Status.Status == m.Status.Status
              && again.Message.Status.EpochMs == m.Status.EpochMs);
        break;
    }
    case TTopic::Steps:
        check(m.Steps.Steps.size() <= kMaxStepsPerMessage);
        for (const TStepResult &step : m.Steps.Steps)
            check(step.Step >= 1 && IsSetPoint(step.Source.SetPoint));
        break;
    }
    return 0;
}
