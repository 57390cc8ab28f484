#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace vadev::bench {

// Median of runs of work, in milliseconds.
template <typename Work> double medianMs(int runs, Work &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Resident and peak resident memory of this process in MB (Linux /proc).
inline double statusMb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
inline double residentMb()
{
    return statusMb("VmRSS:");
}
inline double peakMb()
{
    return statusMb("VmHWM:");
}
// Starts a new peak at the present resident size.
inline void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

inline void report(const char *name, double ours, double bare)
{
    std::printf("%s: ours=%.1f ms bare=%.1f ms ratio=%.2f\n", name, ours, bare, bare > 0 ? ours / bare : 0.0);
}
inline void reportMb(const char *name, double mb)
{
    std::printf("%s: %.1f MB\n", name, mb);
}

} // namespace vadev::bench
