#include "platform/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Copies through the kernel, which answers a page past the end of the file with EFAULT (or a short
// count) where a plain load would raise SIGBUS. -1 when the kernel refuses the call itself.
// The program's own process id, asked once: a getpid per block would double the system calls of
// playback.
pid_t OwnPid() {
    static const pid_t pid = ::getpid();
    return pid;
}

ssize_t CopyThroughKernel(const uint8_t* from, uint8_t* dest, size_t bytes) {
    iovec local{dest, bytes};
    iovec remote{const_cast<uint8_t*>(from), bytes};
    const ssize_t copied = ::process_vm_readv(OwnPid(), &local, 1, &remote, 1, 0);
    if (copied >= 0) return copied;
    return errno == EFAULT ? 0 : -1;
}

}  // namespace

FileMapping::Result FileMapping::Open(const char* path) {
    Close();
    // Non-blocking, so that a named pipe with no writer is refused instead of waited for.
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0) return Result::kOpenFailed;
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return Result::kMappingFailed;
    void* view = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, m_fd, 0);
    if (view == MAP_FAILED) return Result::kViewFailed;
    m_view = static_cast<const uint8_t*>(view);
    m_size = static_cast<size_t>(info.st_size);
    return Result::kOk;
}

void FileMapping::Unmap() {
    if (m_view != nullptr) ::munmap(const_cast<uint8_t*>(m_view), m_size);
    m_view = nullptr;
    m_size = 0;
}

void FileMapping::CloseFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

size_t FileMapping::CopyOut(size_t offset, uint8_t* dest, size_t bytes) const {
    if (m_view == nullptr || offset >= m_size) return 0;
    if (bytes > m_size - offset) bytes = m_size - offset;
    if (bytes == 0) return 0;
    ssize_t copied = CopyThroughKernel(m_view + offset, dest, bytes);
    if (copied < 0) {
        // Without the kernel's copy, trust the file's present size (a narrow window remains).
        const size_t now = PresentSize();
        copied = static_cast<ssize_t>(offset >= now ? 0 : (bytes < now - offset ? bytes : now - offset));
        std::memcpy(dest, m_view + offset, static_cast<size_t>(copied));
    }
    if (static_cast<size_t>(copied) == bytes) return bytes;
    // Short: the file was shortened. The tail of its last page reads as zeros; stop at its real end.
    const size_t now = PresentSize();
    const size_t present = offset >= now ? 0 : now - offset;
    return present < static_cast<size_t>(copied) ? present : static_cast<size_t>(copied);
}

size_t FileMapping::PresentSize() const {
    struct stat info;
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
}
