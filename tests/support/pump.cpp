/*
 * Message pumping bounded in time. PumpUntil dispatches whatever is queued, asks done(), and
 * sleeps on the queue in slices of at most 10 ms until the deadline. PumpFor is PumpUntil with a
 * condition that never holds.
 */
#include "support/pump.h"

void DispatchPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        DispatchPending();
        if (done()) return true;
        ULONGLONG now = GetTickCount64();
        // At the deadline, done() is asked one last time and that answer is returned.
        if (now >= deadline) return done();
        DWORD wait = static_cast<DWORD>(deadline - now);
        // Wakes early on any new input. The 10 ms cap makes done() get rechecked even when nothing
        // arrives; for example, with 25 ms left the wait is 10 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 10 ? wait : 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD durationMs) {
    PumpUntil([] { return false; }, durationMs);
}
