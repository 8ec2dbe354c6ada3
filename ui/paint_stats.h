#pragma once
// What the spectrum display costs, for the whole-program benchmark: when the environment names a file
// in VARNEL_PAINT_STATS, the window counts the paints the tick asked for and, at the end of the run,
// writes how many there were, over how long, how much processor time the whole process used
// meanwhile (from the first such paint), in user and system time, and how often its threads slept
// (voluntary context switches) and were preempted. Nothing is measured otherwise. GUI thread.
#include <sys/resource.h>

#include <chrono>
#include <string>

class PaintStats {
  public:
    PaintStats();
    // A paint the tick asked for has been done.
    void Painted();
    // Writes the figures when a file was named; once.
    void Report();

  private:
    std::string m_path;
    long m_paints = 0;
    std::chrono::steady_clock::time_point m_start;
    rusage m_startUsage{};
    bool m_reported = false;
};
