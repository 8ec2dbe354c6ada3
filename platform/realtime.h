#pragma once
// Set-up of the threads that move audio: best-effort real-time scheduling, flush-to-zero and
// denormals-are-zero, and a thread name for debuggers and `top`.

// Asks for a real-time scheduling class for the calling thread; returns false, leaving the thread
// as it was, when the system refuses (no privilege, no real-time budget).
bool RequestRealtimePriority();

// Sets flush-to-zero and denormals-are-zero for the calling thread, so decaying filter states do not
// fall into denormal numbers (which multiply the cost of every operation on them).
void EnableFlushToZero();

// True when flush-to-zero is set for the calling thread (false on processors without the mode).
bool FlushToZeroEnabled();

// Names the calling thread for debuggers and `top`; name is cut to 15 characters.
void NameThisThread(const char* name);

// The three above and the name for an audio thread. Called on the thread itself.
void SetUpAudioThread(const char* name);
