#pragma once
// A whole file mapped read-only into memory: the samples of a WAV file are read straight from the
// mapping. On POSIX the mapping and its view are one object.
#include <cstddef>
#include <cstdint>

class FileMapping {
  public:
    enum class Result { kOk, kOpenFailed, kMappingFailed, kViewFailed };

    FileMapping() = default;
    ~FileMapping() { Close(); }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Opens path for reading and maps all of it. An empty file, or anything that is not a regular file,
    // cannot be mapped (kMappingFailed); the file then stays open until Close.
    Result Open(const char* path);
    // Unmaps the view and closes the file; harmless when nothing is open.
    void Unmap();
    void CloseFile();
    void Close() {
        Unmap();
        CloseFile();
    }

    const uint8_t* View() const { return m_view; }
    size_t Size() const { return m_size; }
    int Descriptor() const { return m_fd; }

  private:
    int m_fd = -1;
    const uint8_t* m_view = nullptr;
    size_t m_size = 0;
};
