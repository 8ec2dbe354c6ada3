/*
 * Gives every caller the same mutex, constructed on first use.
 */
#include "dsp/analysis_lock.h"

std::mutex& AnalysisLock() {
    static std::mutex lock;
    return lock;
}
