#pragma once
// Orders the GUI thread's resets of the analysis history (clear, decimator reset, high-pass redesign)
// with the one writer that feeds it a block at a time (the capture callback or the output thread).
// The GUI thread locks it around a reset; the writer only ever try-locks it for one block, so the audio
// side never waits: a block that meets a reset in progress is left out of the analysis (it is played and
// recorded as usual), and no block ever mixes old and new state.
// Lock order: the scope's samples, then the spectrum lock (CVarnelApp::m_spectrumLock), then this one.
#include <mutex>

std::mutex& AnalysisLock();
