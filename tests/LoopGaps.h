// How long the event loop of this thread stays away: a 5 ms timer notes the longest time between
// two of its ticks, on the wall clock and in this thread's own processor time. The second is the
// work of the program itself; the first adds whatever else the machine ran meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

class LoopGaps : public QObject
{
public:
    static constexpr int kTickMs = 5;

    LoopGaps()
    {
        m_timer.setInterval(kTickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &LoopGaps::tick);
    }
    void Start()
    {
        m_wall.start();
        m_lastWall = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    double LongestWallMs() const { return m_longestWall; }
    double LongestCpuMs() const { return m_longestCpu; }

private:
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
    }
    void tick()
    {
        const double wall = double(m_wall.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        m_longestWall = std::max(m_longestWall, wall - m_lastWall);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastWall = wall;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_wall;
    double m_lastWall = 0;
    double m_lastCpu = 0;
    double m_longestWall = 0;
    double m_longestCpu = 0;
};
