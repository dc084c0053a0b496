/*
 * Reports crashes on standard error. InstallCrashReport records the main thread, looks up
 * K32GetMappedFileNameW, watches the program's own module, then installs an unhandled-exception
 * filter and a vectored handler placed first in line. The vectored handler reports only codes the
 * table marks as faults, raised at addresses inside watched modules, and always lets the search go
 * on; the filter reports whatever reaches it. Both handlers pass through ReportGuard, flush the C
 * runtime streams on a helper thread, build one line with FormatException, write it with
 * WriteCrashText, then call the hook if one is set. The Watched slots, Hook, MainThread and
 * MappedName are file-level state shared by all of these.
 */
#include "crash/crash_report.h"

#include <cstdio>
#include <cstring>

#include "frame/pure/unique.h"

namespace {

// fault selects the codes the vectored handler reports as soon as they are raised; a code missing
// from the table is never a fault.
struct NamedCode {
    DWORD code;
    const char* name;
    bool fault;
};

// ExceptionName and IsFaultCode both search this table in order and stop at the first match.
const NamedCode CODES[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION", true},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT", true},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT", false},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP", false},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED", true},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND", true},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO", true},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT", true},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION", true},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW", true},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK", true},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW", true},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO", true},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW", true},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION", true},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR", true},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION", true},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION", false},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW", true},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION", false},
    {EXCEPTION_GUARD_PAGE, "EXCEPTION_GUARD_PAGE", false},
    {EXCEPTION_INVALID_HANDLE, "EXCEPTION_INVALID_HANDLE", false},
    {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN", true},
    {0xC0000374, "STATUS_HEAP_CORRUPTION", true},
    {0xC0000420, "STATUS_ASSERTION_FAILURE", false},
    {0xC0000135, "STATUS_DLL_NOT_FOUND", false},
    {0xC0000139, "STATUS_ENTRYPOINT_NOT_FOUND", false},
    {0xC0000142, "STATUS_DLL_INIT_FAILED", false},
    {0xC000013A, "STATUS_CONTROL_C_EXIT", false},
    {0xE06D7363, "a C++ exception (Microsoft runtime)", false},
    {0x20474343, "a C++ exception (GCC runtime)", false},
};

// Addresses are printed at the width of a pointer.
#ifdef _WIN64
#define ADDRESS_FORMAT "0x%016llX"
using AddressNumber = unsigned long long;
#else
// unsigned long is 32 bits on Windows, so eight hex digits cover a 32-bit pointer.
#define ADDRESS_FORMAT "0x%08lX"
using AddressNumber = unsigned long;
#endif

// A null slot is free. At most eight modules can be watched at once.
const int MAX_WATCHED = 8;
HMODULE Watched[MAX_WATCHED];
CrashHook Hook = nullptr;
DWORD MainThread = 0;
bool Installed = false;

// The thread that is writing a report: an exception raised by the report
// itself is not reported again (that would recurse until the stack ends).
volatile LONG ReportingThread = 0;

// entered is false only when ReportingThread already holds this thread's id. Example: thread 1234
// reports while the value is 0; the exchange returns 0, which differs from 1234, so it enters and
// stores 1234. A fault inside that report sees 1234 and backs out. A different thread still enters
// and overwrites the id.
struct ReportGuard {
    bool entered;
    ReportGuard() {
        const LONG self = static_cast<LONG>(GetCurrentThreadId());
        entered = InterlockedCompareExchange(&ReportingThread, self, 0) != self;
        if (entered) InterlockedExchange(&ReportingThread, self);
    }
    ~ReportGuard() {
        if (entered) InterlockedExchange(&ReportingThread, 0);
    }
};

// The module's file name without the loader lock, which the crashed thread
// or another one may hold: K32GetMappedFileNameW (Windows 7 and later),
// looked up when the report is installed.
using MappedNameFunction = DWORD(WINAPI*)(HANDLE, LPVOID, LPWSTR, DWORD);
MappedNameFunction MappedName = nullptr;

// Only addresses inside a mapped image count. The allocation base of an image is its module
// handle; heap, stack or unmapped addresses give nullptr.
HMODULE ModuleOf(const void* address) {
    MEMORY_BASIC_INFORMATION info = {};
    if (!VirtualQuery(address, &info, sizeof info) || info.Type != MEM_IMAGE) return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

// The null check stops free slots from matching a null module.
bool IsWatched(HMODULE module) {
    if (!module) return false;
    for (HMODULE watched : Watched)
        if (watched == module) return true;
    return false;
}

// Whatever the C runtime still holds in its buffers goes out before the
// report, so that the report follows the program's last words. A stream
// lock held by the crashed thread would block fflush, so it runs on a
// thread of its own that is given half a second.
DWORD WINAPI FlushStreams(LPVOID) {
    fflush(nullptr);
    return 0;
}

// If CreateThread fails, the report goes on without a flush. The wait ends after 500 ms even if
// fflush is blocked, leaving that thread running.
void FlushBeforeReport() {
    const UniqueHandle thread(CreateThread(nullptr, 0, FlushStreams, nullptr, 0, nullptr));
    if (thread) WaitForSingleObject(thread.Get(), 500);
}

// _snprintf does not terminate a truncated result, so the last byte is set to zero by hand.
void Report(const EXCEPTION_RECORD& record, const char* prefix, const char* suffix) {
    char line[640];
    char body[512];
    FormatException(record, GetCurrentThreadId(), body, sizeof body);
    _snprintf(line, sizeof line, "%s%s%s\r\n", prefix, body, suffix);
    line[sizeof line - 1] = '\0';
    WriteCrashText(line);
}

LONG WINAPI OnVectored(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (!IsFaultCode(record.ExceptionCode) || !IsWatched(ModuleOf(record.ExceptionAddress)))
        return EXCEPTION_CONTINUE_SEARCH;
    ReportGuard guard;
    // The reporting thread has faulted again inside its own report; the exception passes on
    // unreported.
    if (!guard.entered) return EXCEPTION_CONTINUE_SEARCH;
    FlushBeforeReport();
    Report(record, "crash: ", "; reported where it was raised, before any handler");
    if (Hook) Hook(record, false);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    ReportGuard guard;
    // A nested exception on the reporting thread still ends the process, without a second line.
    if (!guard.entered) return EXCEPTION_EXECUTE_HANDLER;
    FlushBeforeReport();
    Report(record, "crash: unhandled ", "; the program ends");
    if (Hook) Hook(record, true);
    // The process ends with the exception code as its exit code, without
    // the debugger.
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

const char* ExceptionName(DWORD code) {
    for (const NamedCode& named : CODES)
        if (named.code == code) return named.name;
    return nullptr;
}

// Example: 0xC0000005 has C as its top nibble, so it counts. 0xFFFFFFFF has F and is not in the
// table, so it does not. 0xE06D7363 counts only because the table lists it.
bool IsExceptionCode(DWORD code) {
    // A system status of error severity (0xC...), or one the table names;
    // 0xFFFFFFFF and the like are a program's own negative exit codes.
    return (code & 0xF0000000u) == 0xC0000000u || ExceptionName(code) != nullptr;
}

bool IsFaultCode(DWORD code) {
    for (const NamedCode& named : CODES)
        if (named.code == code) return named.fault;
    return false;
}

// With size 0 the buffer is left untouched. Otherwise the line is cut to size - 1 characters and
// always terminated.
void FormatException(const EXCEPTION_RECORD& record, DWORD threadId, char* buffer, size_t size) {
    if (!size) return;
    const char* name = ExceptionName(record.ExceptionCode);
    char detail[64] = "";
    // ExceptionInformation[0] gives the kind of access (0, 1 or 8 are named; any other prints
    // "touching") and [1] the address touched.
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        const ULONG_PTR kind = record.ExceptionInformation[0];
        _snprintf(detail, sizeof detail, " (%s " ADDRESS_FORMAT ")",
                  kind == 0   ? "reading"
                  : kind == 1 ? "writing"
                  : kind == 8 ? "executing"
                              : "touching",
                  static_cast<AddressNumber>(record.ExceptionInformation[1]));
        detail[sizeof detail - 1] = '\0';
    }
    char where[MAX_PATH * 3] = "no module";
    if (HMODULE module = ModuleOf(record.ExceptionAddress)) {
        wchar_t path[MAX_PATH] = L"";
        // Both calls return the number of characters copied. Clamping that number keeps the
        // terminator inside path.
        DWORD length = MappedName ? MappedName(GetCurrentProcess(), module, path, MAX_PATH)
                                  : GetModuleFileNameW(module, path, MAX_PATH);
        if (length >= MAX_PATH) length = MAX_PATH - 1;
        path[length] = L'\0';
        const wchar_t* file = path;
        // Only the part after the last slash or backslash is kept, so a device path and a drive
        // path end the same. Example: C:\x\crasher.exe gives crasher.exe.
        for (DWORD i = 0; i < length; ++i)
            if (path[i] == L'\\' || path[i] == L'/') file = path + i + 1;
        char narrow[MAX_PATH * 3] = "?";
        // When no name came back (length 0), or the conversion fails, the name shows as "?".
        if (length && !WideCharToMultiByte(CP_UTF8, 0, file, -1, narrow, sizeof narrow, nullptr, nullptr))
            strcpy(narrow, "?");
        // The offset is the address minus the module base. Example: 0x0040123A in a module at
        // 0x00400000 prints crasher.exe+0x123A.
        _snprintf(where, sizeof where, "%s+0x%I64X", narrow,
                  static_cast<unsigned long long>(static_cast<const char*>(record.ExceptionAddress) -
                                                  reinterpret_cast<const char*>(module)));
        where[sizeof where - 1] = '\0';
    }
    _snprintf(buffer, size, "exception 0x%08lX %s%s at " ADDRESS_FORMAT " in %s, thread %lu%s",
              static_cast<unsigned long>(record.ExceptionCode), name ? name : "(no name)", detail,
              static_cast<AddressNumber>(reinterpret_cast<ULONG_PTR>(record.ExceptionAddress)), where,
              static_cast<unsigned long>(threadId), threadId == MainThread ? " (main)" : "");
    buffer[size - 1] = '\0';
}

// Writes through the raw handle, bypassing C runtime buffers. With no standard error handle (null
// or invalid), nothing is written.
void WriteCrashText(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

// If the lookup fails, MappedName stays null and FormatException falls back to GetModuleFileNameW.
void InstallCrashReport() {
    if (Installed) return;
    Installed = true;
    MainThread = GetCurrentThreadId();
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        MappedName = reinterpret_cast<MappedNameFunction>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "K32GetMappedFileNameW")));
    WatchModuleForFaults(GetModuleHandleW(nullptr));
    SetUnhandledExceptionFilter(OnUnhandled);
    // First argument 1 places the handler ahead of handlers already registered.
    AddVectoredExceptionHandler(1, OnVectored);
}

// A module already watched is not added twice. When all eight slots are taken, the module is
// dropped without notice.
void WatchModuleForFaults(HMODULE module) {
    if (!module || IsWatched(module)) return;
    for (HMODULE& slot : Watched)
        if (!slot) {
            slot = module;
            return;
        }
}

// Clears every slot holding the module, freeing it for WatchModuleForFaults.
void UnwatchModuleForFaults(HMODULE module) {
    for (HMODULE& slot : Watched)
        if (slot == module) slot = nullptr;
}

// Passing nullptr turns the hook off; it is read anew at every report.
void SetCrashHook(CrashHook hook) { Hook = hook; }
