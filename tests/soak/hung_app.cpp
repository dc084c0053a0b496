// An application that stops answering: hung_app.exe EVENT HANG_MS [ENDED]
// makes a visible top-level window and signals the named event once it runs.
// Each WM_APP posted to its window makes it take the foreground, signal the
// event again and then stop pumping messages for HANG_MS milliseconds, like
// a program busy in a long computation; WM_APP + 1 does the same without
// taking the foreground. After each hang it signals the event named ENDED,
// when given. It ends on WM_CLOSE or after a minute, whichever comes first.
#include <windows.h>

#include <cwchar>

#include "crash/crash_report.h"
#include "frame/pure/unique.h"

int wmain(int argc, wchar_t** argv) {
    InstallCrashReport();
    if (argc < 3) return 2;
    const UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]));
    if (!ready) return 3;
    const DWORD hangMs = static_cast<DWORD>(wcstoul(argv[2], nullptr, 10));
    const UniqueHandle ended(argc > 3 ? OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]) : nullptr);

    HWND window = CreateWindowExW(0, L"Static", L"hung application", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 500,
                                  300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return 4;
    SetForegroundWindow(window);
    SetEvent(ready.Get());

    const ULONGLONG end = GetTickCount64() + 60000;
    while (GetTickCount64() < end && IsWindow(window)) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_APP || message.message == WM_APP + 1) {
                if (message.message == WM_APP) SetForegroundWindow(window);
                SetEvent(ready.Get());
                Sleep(hangMs);  // hung: nothing is pumped meanwhile
                if (ended) SetEvent(ended.Get());
            } else {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return 0;
}
