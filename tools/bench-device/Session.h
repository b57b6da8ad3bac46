// One run of the device: writes the stream (the engine model's lines or a recording's) to the line
// at its pace, reports the set-point bytes that come back, goes away and comes back when asked, and
// stops at the count, the duration, the hang-up time, the end of the recording or a signal.
#pragma once

#include "LineStream.h"
#include "Options.h"
#include "PtyDevice.h"
#include "ReplayFile.h"

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

class Session
{
public:
    // stop is set from a signal handler. replay holds the recording's lines when options.replay
    // names one. device is replaced by a new pseudo-terminal each time the device comes back.
    Session(const BenchOptions &options, PtyDevice &device, const volatile std::sig_atomic_t &stop,
            std::vector<ReplayLine> replay = {});

    // false when the device could not come back (no new pseudo-terminal or link); error says why.
    bool run(std::string &error);
    // "N lines, N bytes sent, N set-points received" and whatever else happened.
    std::string summary() const;

private:
    using Clock = std::chrono::steady_clock;
    enum class Stop { None, Signal, HangUp, Duration };

    struct Absence
    {
        double at = 0;          // seconds since the start
        double seconds = 0;     // how long it lasted
        std::string backOn;     // the new slave device; empty: not back by the end
    };

    Stop stopReason() const;
    bool isReplay() const { return !m_options.replay.empty(); }
    bool moreLines() const;
    Clock::time_point nextDue() const;
    Step nextStep();
    bool dropDue() const { return Clock::now() >= m_nextDrop; }
    // Hangs up, stays away, comes back on a new pseudo-terminal. false when the run ends first
    // (a stop, or m_error when no new device could be made).
    bool goAway();
    double secondsSinceStart() const;

    // Serves the incoming bytes until t; false when the run must stop first.
    bool waitUntil(Clock::time_point t);
    // false when the run must stop or the device go away before all bytes are written.
    bool write(const std::string &bytes);
    bool writeFast(const std::string &bytes);
    void writePaced(const std::string &bytes);
    void serveInput();
    void linger();
    int pollTimeoutMs(Clock::time_point until) const;

    const BenchOptions m_options;
    PtyDevice &m_device;
    const volatile std::sig_atomic_t &m_stop;
    LineStream m_stream;
    const std::vector<ReplayLine> m_replay;
    size_t m_replayNext = 0;
    Clock::time_point m_start;
    Clock::time_point m_lineStart;      // generated stream: when the next line is due
    Clock::time_point m_replayOrigin;   // replay: the moment of elapsed_s 0, moved on by each absence
    Clock::time_point m_nextDrop = Clock::time_point::max();
    std::string m_error;

    long long m_lines = 0;
    long long m_bytesSent = 0;
    long long m_bytesLost = 0;      // nobody read them in time (paced only)
    long long m_setPoints = 0;
    long long m_ignored = 0;        // received bytes outside 1..99
    std::vector<Absence> m_absences;
    bool m_hungUp = false;
};
