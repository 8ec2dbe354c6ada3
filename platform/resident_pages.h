#pragma once
// Makes memory resident before a real-time thread writes it. The first write to a page of a fresh
// allocation is a page fault in which the kernel finds, zeroes and maps a page: on a virtual machine
// that costs about 10 microseconds a page, and it would fall on the audio thread, page after page, as
// a ring's writer first goes round it.
#include <cstddef>

// Maps every page of [data, data + bytes) writable now, without changing a byte, so it is safe while
// other threads use the memory. Best effort: a kernel without the request leaves the pages to be
// faulted in on first use.
void MakePagesResident(void* data, size_t bytes);
