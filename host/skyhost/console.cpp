// skyhost's text output and its standard input reader.
#include <windows.h>

#include <deque>
#include <string>

#include "frame/host_api.h"
#include "skyhost/edge.h"

void Out(const std::wstring& text) { QPuts(text.c_str()); }

void Err(const std::wstring& text) { Qprintf(GetStdHandle(STD_ERROR_HANDLE), L"%s", (L"skyhost: " + text).c_str()); }

namespace {
CRITICAL_SECTION QueueLock;
std::deque<std::wstring> Lines;
bool InputEnded = false;
HANDLE LineEvent = nullptr;

void Push(const std::wstring& line, bool ended) {
    EnterCriticalSection(&QueueLock);
    if (ended)
        InputEnded = true;
    else
        Lines.push_back(line);
    LeaveCriticalSection(&QueueLock);
    SetEvent(LineEvent);
}

// Splits text into lines as it arrives; a trailing "\r" is dropped.
void Deliver(std::wstring* pending, const wchar_t* text, size_t length) {
    pending->append(text, length);
    size_t start = 0, end;
    while ((end = pending->find(L'\n', start)) != std::wstring::npos) {
        size_t stop = end > start && (*pending)[end - 1] == L'\r' ? end - 1 : end;
        Push(pending->substr(start, stop - start), false);
        start = end + 1;
    }
    pending->erase(0, start);
}

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
    return text;
}

DWORD WINAPI ReadInput(LPVOID) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring pending;
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        wchar_t chunk[1024];
        DWORD read = 0;
        while (ReadConsoleW(input, chunk, 1024, &read, nullptr) && read > 0) Deliver(&pending, chunk, read);
    } else {
        // UTF-8 bytes; a sequence cut at a chunk's end waits for the next.
        std::string bytes;
        char chunk[4096];
        DWORD read = 0;
        while (ReadFile(input, chunk, sizeof chunk, &read, nullptr) && read > 0) {
            bytes.append(chunk, read);
            size_t keep = 0;
            while (keep < bytes.size() && keep < 3 && (bytes[bytes.size() - 1 - keep] & 0xC0) == 0x80) ++keep;
            if (keep < bytes.size() && (bytes[bytes.size() - 1 - keep] & 0x80)) {
                unsigned char lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - keep]);
                size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
                keep = keep < need ? keep + 1 : 0;
            } else {
                keep = 0;
            }
            std::wstring text = FromUtf8(bytes.substr(0, bytes.size() - keep));
            bytes.erase(0, bytes.size() - keep);
            Deliver(&pending, text.data(), text.size());
        }
        if (!bytes.empty()) {
            std::wstring text = FromUtf8(bytes);
            Deliver(&pending, text.data(), text.size());
        }
    }
    if (!pending.empty()) Push(pending, false);
    Push(std::wstring(), true);
    return 0;
}
}  // namespace

bool StartInputReader() {
    InitializeCriticalSection(&QueueLock);
    LineEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!LineEvent) return false;
    // The reader lives until the process ends: it may be blocked in a read
    // that nothing can finish, so nobody waits for it.
    HANDLE thread = CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

HANDLE InputEvent() { return LineEvent; }

bool TakeInputLine(std::wstring* line, bool* ended) {
    EnterCriticalSection(&QueueLock);
    bool taken = !Lines.empty();
    if (taken) {
        *line = Lines.front();
        Lines.pop_front();
    }
    *ended = !taken && InputEnded;
    LeaveCriticalSection(&QueueLock);
    if (taken && !line->empty() && (*line)[0] == 0xFEFF) line->erase(0, 1);  // a byte-order mark
    return taken;
}

namespace {
bool QuitSeen = false;
}

bool PumpMessages() {
    MSG message;
    while (!QuitSeen && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            QuitSeen = true;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !QuitSeen;
}

void PumpFor(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (PumpMessages()) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
