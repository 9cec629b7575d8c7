#pragma once

#include <QElapsedTimer>

#include <sys/resource.h>

#include <dirent.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The median time of `runs` runs of `work`, in milliseconds.
inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The value below which a share `p` (0..1) of the samples lies.
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The benchmark's own threads (recorders, captures) carry this prefix, so that what the
// program itself uses can be told from what measuring it costs.
inline constexpr char kBenchThreadPrefix[] = "bench-";
inline void nameBenchThread(const char* name)
{
    pthread_setname_np(pthread_self(), (std::string(kBenchThreadPrefix) + name).substr(0, 15).c_str());
}

// CPU seconds, in nanosecond resolution, of the threads of this process that are the
// program's: all but the benchmark's own and the sound-server connections the recorders
// open (PulseAudio's simple API names their threads "threaded-ml"; the program names its
// own). Threads that ended meanwhile are not counted.
inline double programCpuSeconds()
{
    double total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        char name[32] = {};
        if (FILE* f = std::fopen((task + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, f))
                name[0] = 0;
            std::fclose(f);
        }
        name[std::strcspn(name, "\n")] = 0;
        if (!std::strncmp(name, kBenchThreadPrefix, std::strlen(kBenchThreadPrefix)) || !std::strcmp(name, "threaded-ml"))
            continue;
        unsigned long long ns = 0;
        if (FILE* f = std::fopen((task + "/schedstat").c_str(), "r")) {
            if (std::fscanf(f, "%llu", &ns) != 1)
                ns = 0;
            std::fclose(f);
        }
        total += double(ns) * 1e-9;
    }
    closedir(dir);
    return total;
}

// CPU time, user and system, of the process (RUSAGE_SELF) or the calling thread (RUSAGE_THREAD).
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
