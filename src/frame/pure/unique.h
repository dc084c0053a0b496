// Owners for what the Win32 API hands out, and a guard for paired calls.
//
// Unique<Policy> owns one value and releases it when it goes out of scope,
// on every path; it can be moved, never copied. Each kind of value is one
// policy: the empty value, what counts as holding something, and the call
// that releases it. ScopeExit runs a call at the end of a scope, for paired
// calls that are no value to own (AttachThreadInput and its detach, a
// setting changed and put back, a critical section entered and left).
#pragma once

#include <windows.h>

#include <cstdlib>

template <typename Policy>
class Unique {
public:
    using Value = typename Policy::Value;

    Unique() = default;
    explicit Unique(Value value) : value_(value) {}
    ~Unique() { Reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : value_(other.Release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Value Get() const { return value_; }
    explicit operator bool() const { return Policy::Holds(value_); }

    // Releases the current value and gives the address of the empty slot,
    // for functions that return the value through an out parameter.
    Value* Put() {
        Reset();
        return &value_;
    }

    void Reset(Value value = Policy::Empty()) {
        if (Policy::Holds(value_)) Policy::Free(value_);
        value_ = value;
    }

    // Gives the value up without releasing it: the caller owns it now, so a
    // dropped result would leak it.
    [[nodiscard]] Value Release() {
        Value value = value_;
        value_ = Policy::Empty();
        return value;
    }

private:
    Value value_ = Policy::Empty();
};

// The usual kind of value: empty is one value (null), and anything else is
// held and released by one call. A kind that differs writes its policy out.
template <typename T, T (*EmptyValue)(), void (*FreeValue)(T)>
struct SimplePolicy {
    using Value = T;
    static T Empty() { return EmptyValue(); }
    static bool Holds(T value) { return value != EmptyValue(); }
    static void Free(T value) { FreeValue(value); }
};

namespace unique_detail {
template <typename T>
T Null() {
    return nullptr;
}
inline void CloseKey(HKEY key) { RegCloseKey(key); }
inline void ReleaseLibrary(HMODULE module) { FreeLibrary(module); }
inline void DeleteGdiObject(HGDIOBJ object) { DeleteObject(object); }
inline void DeleteMemoryDc(HDC dc) { DeleteDC(dc); }
inline void Unhook(HHOOK hook) { UnhookWindowsHookEx(hook); }
inline void DestroyWindowHandle(HWND window) { DestroyWindow(window); }
inline void FreeHeapBlock(void* block) { std::free(block); }
inline void FreeLocalBlock(void* block) { LocalFree(block); }
}  // namespace unique_detail

// A kernel handle. Most calls return null on failure, but a few (a file, a
// process snapshot) return INVALID_HANDLE_VALUE, so both count as empty here:
// the one kernel handle with that value, GetCurrentProcess()'s pseudo handle,
// is never closed anyway.
struct KernelHandlePolicy {
    using Value = HANDLE;
    static HANDLE Empty() { return nullptr; }
    static bool Holds(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Free(HANDLE handle) { CloseHandle(handle); }
};

// A block of memory of type T, given back by one call.
template <typename T, void (*FreeBlock)(void*)>
struct BlockPolicy {
    using Value = T*;
    static T* Empty() { return nullptr; }
    static bool Holds(T* block) { return block != nullptr; }
    static void Free(T* block) { FreeBlock(block); }
};

using UniqueHandle = Unique<KernelHandlePolicy>;
using UniqueKey = Unique<SimplePolicy<HKEY, unique_detail::Null<HKEY>, unique_detail::CloseKey>>;
// A module from LoadLibrary (not from GetModuleHandle, which takes no reference).
using UniqueModule = Unique<SimplePolicy<HMODULE, unique_detail::Null<HMODULE>, unique_detail::ReleaseLibrary>>;
// A pen, brush, bitmap, font or region.
using UniqueGdiObject = Unique<SimplePolicy<HGDIOBJ, unique_detail::Null<HGDIOBJ>, unique_detail::DeleteGdiObject>>;
// A memory DC from CreateCompatibleDC or CreateDC (a window's DC from GetDC
// goes back with ReleaseDC, which needs the window: use ScopeExit).
using UniqueMemoryDc = Unique<SimplePolicy<HDC, unique_detail::Null<HDC>, unique_detail::DeleteMemoryDc>>;
using UniqueHook = Unique<SimplePolicy<HHOOK, unique_detail::Null<HHOOK>, unique_detail::Unhook>>;
// A window this thread made, destroyed when its owner goes.
using UniqueWindow = Unique<SimplePolicy<HWND, unique_detail::Null<HWND>, unique_detail::DestroyWindowHandle>>;

// An array of count elements from the C heap (uninitialised); empty on failure.
template <typename T>
using UniqueArray = Unique<BlockPolicy<T, unique_detail::FreeHeapBlock>>;

// A block the system allocated for the caller with LocalAlloc
// (CommandLineToArgvW's list, FormatMessage's text).
template <typename T>
using UniqueLocal = Unique<BlockPolicy<T, unique_detail::FreeLocalBlock>>;

// The block is the caller's to free: hand it to an owner at once.
template <typename T>
[[nodiscard]] T* AllocateArray(size_t count) {
    if (count == 0) count = 1;
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

// Runs a call when the scope ends, unless dismissed first:
//   const auto detach = MakeScopeExit([&] { AttachThreadInput(a, b, FALSE); });
// The guard must be kept in a variable: a guard dropped at once runs its
// call at once, so MakeScopeExit and EnterForScope are [[nodiscard]].
template <typename Call>
class ScopeExit {
public:
    explicit ScopeExit(Call call) : call_(call) {}
    ~ScopeExit() {
        if (armed_) call_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ScopeExit(ScopeExit&& other) noexcept : call_(other.call_), armed_(other.armed_) { other.armed_ = false; }
    ScopeExit& operator=(ScopeExit&&) = delete;

    void Dismiss() { armed_ = false; }

private:
    Call call_;
    bool armed_ = true;
};

template <typename Call>
[[nodiscard]] ScopeExit<Call> MakeScopeExit(Call call) {
    return ScopeExit<Call>(call);
}

// A critical section entered for the rest of the scope.
[[nodiscard]] inline auto EnterForScope(CRITICAL_SECTION* section) {
    EnterCriticalSection(section);
    return MakeScopeExit([section] { LeaveCriticalSection(section); });
}
