// One run of the device on its pseudo-terminal, or on one after another when it comes and goes.
#include "Session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kPollSliceMs = 50;            // how often a blocked wait looks at the clock
constexpr double kSecondsMax = 1e9;         // longer waits (31 years) are cut, so they fit the clock
constexpr int kBacklogMaxBytes = 2048;      // paced: beyond a second's bytes (and this) is lost
constexpr auto kBehindMax = std::chrono::milliseconds(500);
constexpr auto kQuietToDrain = std::chrono::milliseconds(50);
constexpr int kSetPointMin = EngineModel::kSetPointMin;
constexpr int kSetPointMax = EngineModel::kSetPointMax;

std::chrono::steady_clock::duration seconds(double s)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(s, kSecondsMax)));
}

double toSeconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string counted(long long n, const char *what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

} // namespace

Session::Session(const BenchOptions &options, PtyDevice &device, const volatile std::sig_atomic_t &stop,
                 std::vector<ReplayLine> replay)
    : m_options(options)
    , m_device(device)
    , m_stop(stop)
    , m_stream(options)
    , m_replay(std::move(replay))
    , m_start(Clock::now())
{
}

double Session::secondsSinceStart() const
{
    return toSeconds(Clock::now() - m_start);
}

Session::Stop Session::stopReason() const
{
    if (m_stop)
        return Stop::Signal;
    const auto elapsed = Clock::now() - m_start;
    if (m_options.hangupAfter > 0 && elapsed >= seconds(m_options.hangupAfter))
        return Stop::HangUp;
    if (m_options.duration > 0 && elapsed >= seconds(m_options.duration))
        return Stop::Duration;
    return Stop::None;
}

// Until the given time, but never past the hang-up or the end of the run, and in slices so that
// a signal is noticed soon.
int Session::pollTimeoutMs(Clock::time_point until) const
{
    if (m_options.hangupAfter > 0)
        until = std::min(until, m_start + seconds(m_options.hangupAfter));
    if (m_options.duration > 0)
        until = std::min(until, m_start + seconds(m_options.duration));
    const auto left = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
    return std::clamp(static_cast<int>(std::ceil(left)), 0, kPollSliceMs);
}

void Session::serveInput()
{
    unsigned char buffer[256];
    ssize_t n;
    while ((n = ::read(m_device.master(), buffer, sizeof buffer)) > 0) {
        for (ssize_t k = 0; k < n; ++k) {
            const int b = buffer[k];
            if (b >= kSetPointMin && b <= kSetPointMax) {
                ++m_setPoints;
                m_stream.setSetPoint(b);
                std::printf("set-point %d at %.3f s\n", b, secondsSinceStart());
            } else {
                ++m_ignored;
                std::printf("ignored byte 0x%02X at %.3f s (set-points are %d to %d)\n", unsigned(b),
                            secondsSinceStart(), kSetPointMin, kSetPointMax);
            }
        }
        std::fflush(stdout);
    }
}

bool Session::waitUntil(Clock::time_point t)
{
    for (;;) {
        if (stopReason() != Stop::None)
            return false;
        if (Clock::now() >= t)
            return true;
        pollfd p{m_device.master(), POLLIN, 0};
        if (::poll(&p, 1, pollTimeoutMs(t)) > 0 && (p.revents & POLLIN))
            serveInput();
    }
}

// Blocks while the line is full, as a device with flow control would; the set-points are served
// meanwhile. A drop that falls due meanwhile cuts the line, as pulling a plug would.
bool Session::writeFast(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        if (stopReason() != Stop::None || dropDue())
            return false;
        pollfd p{m_device.master(), POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, kPollSliceMs) <= 0)
            continue;
        if (p.revents & POLLIN)
            serveInput();
        if (p.revents & POLLOUT) {
            const ssize_t n = ::write(m_device.master(), bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
                m_bytesSent += n;
            }
        }
    }
    return true;
}

// A real line does not wait for its reader: what nobody takes within about a second is lost.
void Session::writePaced(const std::string &bytes)
{
    const int backlogMax = std::min(m_options.baud / 10, kBacklogMaxBytes);
    const int backlog = m_device.queued();
    if (backlog > backlogMax) {
        m_device.dropQueued();
        m_bytesLost += backlog;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_device.master(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    m_bytesSent += static_cast<long long>(done);
    m_bytesLost += static_cast<long long>(bytes.size() - done);
}

bool Session::write(const std::string &bytes)
{
    if (m_options.fast)
        return writeFast(bytes);
    writePaced(bytes);
    return true;
}

// The last lines may still wait in the line; hanging up now would throw them away.
void Session::linger()
{
    const auto deadline = Clock::now() + seconds(m_options.linger);
    auto quietSince = Clock::now();
    while (Clock::now() < deadline && !m_stop) {
        if (m_device.queued() > 0)
            quietSince = Clock::now();
        else if (Clock::now() - quietSince >= kQuietToDrain)
            return;
        pollfd p{m_device.master(), POLLIN, 0};
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN))
            serveInput();
    }
}

bool Session::moreLines() const
{
    if (isReplay())
        return m_replayNext < m_replay.size();
    return m_options.count == 0 || m_lines < m_options.count;
}

// Generated: the line's time on the wire after the last when paced, 1/rate when fast with a cap,
// at once when fast without one. Replayed: the line's own time, at --speed.
Session::Clock::time_point Session::nextDue() const
{
    if (isReplay())
        return m_replayOrigin + seconds(m_replay[m_replayNext].elapsed / m_options.speed);
    return m_lineStart;
}

Step Session::nextStep()
{
    if (!isReplay())
        return m_stream.next();
    Step step;
    step.pieces.push_back({m_replay[m_replayNext++].bytes + '\r', 0});
    return step;
}

bool Session::goAway()
{
    PtyDevice next;     // made while the old one is still open, so it gets another number
    if (!next.open(m_error))
        return false;
    const auto wentAway = Clock::now();
    m_absences.push_back({toSeconds(wentAway - m_start), 0, {}});
    serveInput();       // what the recorder sent before the plug came out
    m_device.close();
    std::fprintf(stderr, "bench-device: device away at %.3f s for %s s\n", m_absences.back().at,
                 fixed(m_options.away, 1).c_str());

    const auto back = wentAway + seconds(m_options.away);
    while (Clock::now() < back) {
        if (stopReason() != Stop::None)
            return false;
        ::poll(nullptr, 0, pollTimeoutMs(back));
    }
    if (!m_options.link.empty() && !next.makeLink(m_options.link, m_error))
        return false;
    m_device = std::move(next);

    const auto now = Clock::now();
    Absence &absence = m_absences.back();
    absence.seconds = toSeconds(now - wentAway);
    absence.backOn = m_device.slavePath();
    std::fprintf(stderr, "bench-device: device back at %.3f s on %s\n", toSeconds(now - m_start),
                 absence.backOn.c_str());
    m_replayOrigin += now - wentAway;   // a replay goes on where it stopped
    m_lineStart = now;
    m_nextDrop = now + seconds(m_options.dropEvery);
    return true;
}

bool Session::run(std::string &error)
{
    m_lineStart = m_start + seconds(m_options.wait);
    m_replayOrigin = m_lineStart;
    if (m_options.dropEvery > 0)
        m_nextDrop = m_lineStart + seconds(m_options.dropEvery);

    while (moreLines()) {
        if (!waitUntil(std::min(nextDue(), m_nextDrop)))
            break;
        if (dropDue()) {
            if (!goAway())
                break;
            continue;
        }
        // A generated stream that fell far behind (stopped, swapped out) makes no burst to catch
        // up; a replay keeps its lines' times.
        if (!isReplay() && Clock::now() - m_lineStart > kBehindMax)
            m_lineStart = Clock::now();

        const Step step = nextStep();
        bool complete = true;
        for (const Piece &piece : step.pieces) {
            if (piece.pauseMs > 0 && !waitUntil(Clock::now() + std::chrono::milliseconds(piece.pauseMs))) {
                complete = false;
                break;
            }
            if (!write(piece.bytes)) {
                complete = false;
                break;
            }
        }
        if (!complete) {
            if (stopReason() == Stop::None && dropDue() && goAway())
                continue;
            break;
        }
        ++m_lines;

        if (!m_options.fast)
            m_lineStart += seconds(step.seconds);
        else if (m_options.rate > 0)
            m_lineStart += seconds(1 / m_options.rate);
    }

    const Stop reason = stopReason();
    if (reason == Stop::HangUp) {
        m_hungUp = true;
    } else if ((reason == Stop::None || reason == Stop::Duration) && m_device.isOpen()) {
        linger();
        serveInput();
    }
    m_device.hangUp();
    error = m_error;
    return m_error.empty();
}

std::string Session::summary() const
{
    std::string text = "bench-device: ";
    if (isReplay())
        text += std::to_string(m_lines) + " of " + counted(static_cast<long long>(m_replay.size()), "recorded line");
    else
        text += counted(m_lines, "line");
    text += ", " + counted(m_bytesSent, "byte") + " sent, " + counted(m_setPoints, "set-point") + " received";
    if (m_ignored > 0)
        text += ", " + counted(m_ignored, "other byte") + " ignored";
    if (m_bytesLost > 0)
        text += ", " + counted(m_bytesLost, "byte") + " lost unread";
    for (const Absence &absence : m_absences) {
        text += ", device away at " + fixed(absence.at, 1) + " s";
        if (absence.backOn.empty())
            text += ", not back by the end";
        else
            text += " for " + fixed(absence.seconds, 1) + " s; back on " + absence.backOn;
    }
    if (m_hungUp)
        text += ", hung up";
    return text;
}
