/*
 * Copies text into the zero-filled buffer, truncating at capacity minus one characters, then
 * expands it in place.
 */
#include "frame/base/host_text.h"

#include <cwchar>

#include "frame/base/host_api.h"

void ExpandText(wchar_t* buffer, int capacity, const wchar_t* text) {
    wmemset(buffer, 0, capacity);
    wcsncpy(buffer, text, capacity - 1);
    ExpandVariables(buffer, 1);
}
