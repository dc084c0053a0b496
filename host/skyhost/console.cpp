// skyhost's text output and its standard input reader.
#include <windows.h>

#include <deque>
#include <string>

#include "frame/base/host_api.h"
#include "frame/pure/unique.h"
#include "skyhost/edge.h"
#include "skyhost/guard.h"
#include "skyhost/script.h"

void Out(const std::wstring& text) { QPuts(text.c_str()); }

void Err(const std::wstring& text) { Qprintf(GetStdHandle(STD_ERROR_HANDLE), L"%s", (L"skyhost: " + text).c_str()); }

namespace {
int ScriptLineNumber = 0;
}

void SetScriptLine(int number) { ScriptLineNumber = number; }

void ScriptErr(const std::wstring& text) {
    Err(ScriptLineNumber > 0 ? L"line " + std::to_wstring(ScriptLineNumber) + L": " + text : text);
}

namespace {
CRITICAL_SECTION QueueLock;
std::deque<InputLine> Lines;
bool InputEnded = false;
// Never closed: the reader thread may signal it until the process ends.
HANDLE LineEvent = nullptr;
int LineCount = 0;  // lines read so far, on the reader's thread

void Push(const InputLine& line) {
    {
        const auto locked = EnterForScope(&QueueLock);
        Lines.push_back(line);
    }
    SetEvent(LineEvent);
}

void PushEnd() {
    {
        const auto locked = EnterForScope(&QueueLock);
        InputEnded = true;
    }
    SetEvent(LineEvent);
}

void PushText(const std::wstring& text) {
    InputLine line;
    line.number = ++LineCount;
    line.text = text;
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) {
        line.text.clear();
        line.error = L"a NUL character at column " + std::to_wstring(nul + 1) + L"; a script holds text only";
    }
    Push(line);
}

void PushBytes(const std::string& bytes) {
    InputLine line;
    line.number = ++LineCount;
    DecodeScriptLine(bytes, &line.text, &line.error);
    Push(line);
}

// Splits text into lines as it arrives; a trailing "\r" is dropped.
template <typename Text, typename Handle>
void Deliver(Text* pending, Handle handle) {
    size_t start = 0, end;
    while ((end = pending->find('\n', start)) != Text::npos) {
        size_t stop = end > start && (*pending)[end - 1] == '\r' ? end - 1 : end;
        handle(pending->substr(start, stop - start));
        start = end + 1;
    }
    pending->erase(0, start);
}

// Redirected input's first bytes, read by ScriptStartIsText before the
// plug-in is loaded, and whether the input ended within them.
std::string StartBytes;
bool StartEnded = false;

bool IsConsoleInput(HANDLE input) {
    DWORD mode = 0;
    return GetConsoleMode(input, &mode) != 0;
}

DWORD WINAPI ReadInput(LPVOID) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsoleInput(input)) {
        std::wstring pending;
        wchar_t chunk[1024];
        DWORD read = 0;
        while (ReadConsoleW(input, chunk, 1024, &read, nullptr) && read > 0) {
            pending.append(chunk, read);
            Deliver(&pending, PushText);
        }
        if (!pending.empty()) PushText(pending);
    } else {
        // Bytes, split into lines first and each line decoded as UTF-8;
        // the first of them were read before the plug-in was loaded.
        std::string pending = StartBytes;
        Deliver(&pending, PushBytes);
        char chunk[4096];
        DWORD read = 0;
        while (!StartEnded && ReadFile(input, chunk, sizeof chunk, &read, nullptr) && read > 0) {
            pending.append(chunk, read);
            Deliver(&pending, PushBytes);
        }
        if (!pending.empty()) PushBytes(pending);
    }
    PushEnd();
    return 0;
}
}  // namespace

bool ScriptStartIsText() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE || IsConsoleInput(input)) return true;
    char chunk[4096];
    DWORD read = 0;
    while (StartBytes.size() < 4 && StartBytes.find('\n') == std::string::npos) {
        if (!ReadFile(input, chunk, sizeof chunk, &read, nullptr) || read == 0) {
            StartEnded = true;
            break;
        }
        StartBytes.append(chunk, read);
    }
    return !LooksLikeUtf16(StartBytes);
}

bool StartInputReader() {
    InitializeCriticalSection(&QueueLock);
    LineEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!LineEvent) return false;
    // The reader lives until the process ends: it may be blocked in a read
    // that nothing can finish, so nobody waits for it.
    const UniqueHandle thread(CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr));
    return static_cast<bool>(thread);
}

HANDLE InputEvent() { return LineEvent; }

bool TakeInputLine(InputLine* line, bool* ended) {
    bool taken = false;
    {
        const auto locked = EnterForScope(&QueueLock);
        taken = !Lines.empty();
        if (taken) {
            *line = Lines.front();
            Lines.pop_front();
        }
        *ended = !taken && InputEnded;
    }
    // A byte-order mark before the first line.
    if (taken && line->number == 1 && !line->text.empty() && line->text[0] == 0xFEFF) line->text.erase(0, 1);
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
        // A timer procedure that is not skyhost's own is the plug-in's, and
        // is named in the report of an exception raised in it (Wine's
        // dispatch would swallow it; lParam may be Wine's handle for the
        // procedure rather than its address).
        const bool pluginTimer = message.message == WM_TIMER && message.lParam &&
                                 !IsOwnAddress(reinterpret_cast<const void*>(message.lParam));
        PluginCall call(pluginTimer ? L"its timer procedure" : nullptr);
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
