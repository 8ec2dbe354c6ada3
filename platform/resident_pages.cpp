#include "platform/resident_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14 and later; older C libraries do not name it
#endif

void MakePagesResident(void* data, size_t bytes) {
    if (data == nullptr || bytes == 0) return;
    // madvise takes whole pages: from the page that holds the first byte to the end of the last one.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(data) + bytes;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}
