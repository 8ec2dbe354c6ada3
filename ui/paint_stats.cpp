/*
 * Measures from the first paint to the report and writes the differences as name and value lines.
 * The constructor takes the output path from the environment; while it is empty, Painted and
 * Report return at once.
 */
#include "ui/paint_stats.h"

#include <cstdio>
#include <cstdlib>

namespace {

double Seconds(const timeval& t) {
    return t.tv_sec + t.tv_usec / 1e6;
}

}  // namespace

PaintStats::PaintStats() {
    if (const char* path = std::getenv("VARNEL_PAINT_STATS")) m_path = path;
}

void PaintStats::Painted() {
    if (m_path.empty()) return;
    // The first paint only starts the clock and the usage snapshot, so it is left out of the
    // count: 101 calls report 100 paints.
    if (m_paints++ == 0) {
        m_start = std::chrono::steady_clock::now();
        getrusage(RUSAGE_SELF, &m_startUsage);
    }
}

void PaintStats::Report() {
    // One paint spans no interval, so nothing is written below two.
    if (m_path.empty() || m_reported || m_paints < 2) return;
    m_reported = true;
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double user = Seconds(now.ru_utime) - Seconds(m_startUsage.ru_utime);
    const double system = Seconds(now.ru_stime) - Seconds(m_startUsage.ru_stime);
    // On a shared machine the kernel's part (wake-ups, system calls) drifts with the other guests; the
    // count of the threads' sleeps and preemptions does not.
    if (FILE* f = std::fopen(m_path.c_str(), "w")) {
        std::fprintf(f,
                     "paints %ld\nseconds %.3f\ncpu_seconds %.4f\nuser_seconds %.4f\nsystem_seconds %.4f\n"
                     "voluntary_switches %ld\ninvoluntary_switches %ld\n",
                     m_paints - 1, wall, user + system, user, system, now.ru_nvcsw - m_startUsage.ru_nvcsw,
                     now.ru_nivcsw - m_startUsage.ru_nivcsw);
        std::fclose(f);
    }
}
