#pragma once
// A whole file mapped read-only into memory: the samples of a WAV file are read straight from the
// mapping. On POSIX the mapping and its view are one object.
//
// Another program may shorten the file while it is mapped; touching a page of the view past the new
// end then raises SIGBUS. Readers that run while the file may change take their bytes with CopyOut,
// which reports the shortened file instead of faulting.
#include <cstddef>
#include <cstdint>

class FileMapping {
  public:
    enum class Result { kOk, kOpenFailed, kMappingFailed, kViewFailed };

    FileMapping() = default;
    ~FileMapping() { Close(); }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Opens path for reading and maps all of it. An empty file, or anything that is not a regular file
    // (a folder, a named pipe, a device), cannot be mapped (kMappingFailed); the file then stays open
    // until Close. Never waits for another program (a named pipe without a writer).
    Result Open(const char* path);
    // Unmaps the view and closes the file; harmless when nothing is open.
    void Unmap();
    void CloseFile();
    void Close() {
        Unmap();
        CloseFile();
    }

    // Copies up to bytes bytes from offset of the view into dest; returns how many were copied, fewer
    // than asked only where the file ends (also when another program has shortened it since it was
    // mapped). Never faults. Any thread, while the view stays mapped.
    size_t CopyOut(size_t offset, uint8_t* dest, size_t bytes) const;

    // The size of the file now, which another program may have changed since it was mapped; 0 when it
    // cannot be told.
    size_t PresentSize() const;

    const uint8_t* View() const { return m_view; }
    size_t Size() const { return m_size; }
    int Descriptor() const { return m_fd; }

  private:
    int m_fd = -1;
    const uint8_t* m_view = nullptr;
    size_t m_size = 0;
};
