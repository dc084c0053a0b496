/*
 * Flushes stdout and stderr, then writes the result as decimal text with a newline to the file
 * named in SKYLATCH_TEST_DONE_FILE, replacing whatever the file held.
 */
#include "support/tests_done.h"

#include <windows.h>

#include <cstdio>

#include "frame/pure/unique.h"

void RecordTestsDone(int result) {
    std::fflush(stdout);
    std::fflush(stderr);
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"SKYLATCH_TEST_DONE_FILE", path, MAX_PATH);
    // An unset variable gives 0, and a value too long for the buffer gives its needed size of
    // MAX_PATH or more. In both cases nothing is written.
    if (length == 0 || length >= MAX_PATH) return;
    UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    char text[16];
    // Sixteen bytes hold any int with its newline; "-2147483648\n" takes 12.
    int size = std::snprintf(text, sizeof text, "%d\n", result);
    DWORD written = 0;
    WriteFile(file.Get(), text, static_cast<DWORD>(size), &written, nullptr);
}
