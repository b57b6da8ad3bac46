// Processor time of this process, for the benchmarks' figures.
#pragma once

#include <sys/resource.h>

// Processor seconds used by this process (user and system), or by its ended children.
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
