#include "ui/paint_stats.h"

#include <cstdio>
#include <cstdlib>

namespace {

double CpuSeconds(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

}  // namespace

PaintStats::PaintStats() {
    if (const char* path = std::getenv("VARNEL_PAINT_STATS")) m_path = path;
}

void PaintStats::Painted() {
    if (m_path.empty()) return;
    if (m_paints++ == 0) {
        m_start = std::chrono::steady_clock::now();
        getrusage(RUSAGE_SELF, &m_startUsage);
    }
}

void PaintStats::Report() {
    if (m_path.empty() || m_reported || m_paints < 2) return;
    m_reported = true;
    rusage now{};
    getrusage(RUSAGE_SELF, &now);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double cpu = CpuSeconds(now) - CpuSeconds(m_startUsage);
    if (FILE* f = std::fopen(m_path.c_str(), "w")) {
        std::fprintf(f, "paints %ld\nseconds %.3f\ncpu_seconds %.4f\n", m_paints - 1, wall, cpu);
        std::fclose(f);
    }
}
