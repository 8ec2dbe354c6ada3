#include "platform/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

FileMapping::Result FileMapping::Open(const char* path) {
    Close();
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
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
