// Captures what the plug-in writes through the host's output functions.
#pragma once

#include <string>

#include "takecmd/utf8.h"  // Narrow, for readable failure messages

// While one exists, Printf, QPuts and Qprintf of the stand-in host write here
// instead of to the process's handles. Only one may exist at a time.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    const std::wstring& Out() const;  // standard output
    const std::wstring& Err() const;  // standard error handle
    void Clear();
};
