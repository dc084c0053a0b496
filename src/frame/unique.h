// Tiny owners for Win32 handles, registry keys and heap blocks: each releases
// what it holds when it goes out of scope, on every path.
#pragma once

#include <windows.h>

#include <cstdlib>

template <typename T, typename Releaser>
class Unique {
public:
    Unique() = default;
    explicit Unique(T value) : value_(value) {}
    ~Unique() { Reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;

    T Get() const { return value_; }
    explicit operator bool() const { return Releaser::IsValid(value_); }

    // Releases the current value and gives the address of the empty slot,
    // for functions that return the value through an out parameter.
    T* Put() {
        Reset();
        return &value_;
    }

    void Reset(T value = Releaser::Empty()) {
        if (Releaser::IsValid(value_)) Releaser::Release(value_);
        value_ = value;
    }

    T Release() {
        T value = value_;
        value_ = Releaser::Empty();
        return value;
    }

private:
    T value_ = Releaser::Empty();
};

struct KernelHandleReleaser {
    static HANDLE Empty() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Release(HANDLE h) { CloseHandle(h); }
};

struct RegistryKeyReleaser {
    static HKEY Empty() { return nullptr; }
    static bool IsValid(HKEY key) { return key != nullptr; }
    static void Release(HKEY key) { RegCloseKey(key); }
};

template <typename T>
struct HeapReleaser {
    static T* Empty() { return nullptr; }
    static bool IsValid(T* p) { return p != nullptr; }
    static void Release(T* p) { std::free(p); }
};

// A process, snapshot or file handle; both null and INVALID_HANDLE_VALUE are empty.
using UniqueHandle = Unique<HANDLE, KernelHandleReleaser>;
using UniqueKey = Unique<HKEY, RegistryKeyReleaser>;

// An array of count elements from the C heap (uninitialised); empty on failure.
template <typename T>
using UniqueArray = Unique<T*, HeapReleaser<T>>;

template <typename T>
T* AllocateArray(size_t count) {
    if (count == 0) count = 1;
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}
