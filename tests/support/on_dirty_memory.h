#pragma once
// Builds an object in memory that held other data (every byte 0xA5), as a reused heap block may:
// whatever its constructor promises but leaves to memory that happened to be zero shows up as
// garbage, where a fresh page or a static object would hide it.
#include <cstring>
#include <memory>
#include <new>
#include <utility>

template <typename T>
struct DirtyMemoryDelete {
    void operator()(T* object) const {
        object->~T();
        ::operator delete (object, std::align_val_t{alignof(T)});
    }
};

template <typename T>
using DirtyMemoryPtr = std::unique_ptr<T, DirtyMemoryDelete<T>>;

template <typename T, typename... Args>
DirtyMemoryPtr<T> MakeOnDirtyMemory(Args&&... args) {
    void* memory = ::operator new (sizeof(T), std::align_val_t{alignof(T)});
    std::memset(memory, 0xA5, sizeof(T));
    try {
        return DirtyMemoryPtr<T>(new (memory) T(std::forward<Args>(args)...));
    } catch (...) {
        ::operator delete (memory, std::align_val_t{alignof(T)});
        throw;
    }
}
