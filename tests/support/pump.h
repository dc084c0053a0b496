// A message pump bounded in time, for tests and fixtures that wait on real
// windows and timers.
#pragma once

#include <windows.h>

#include <functional>

// Dispatches the messages waiting for this thread now, without waiting.
void DispatchPending();

// Dispatches this thread's messages until done() is true or timeoutMs has
// passed; returns done()'s last answer. Never sleeps longer than 10 ms at once.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Dispatches this thread's messages for durationMs.
void PumpFor(DWORD durationMs);
