#include "detect/variables.h"

#include <cwchar>

// Placeholders until the variables land.
namespace {
int Zero(LPWSTR buffer) {
    if (!buffer) return 1;
    wcscpy(buffer, L"0");
    return 0;
}
}  // namespace

extern "C" int __stdcall _conemu(LPWSTR buffer) { return Zero(buffer); }
extern "C" int __stdcall _console2(LPWSTR buffer) { return Zero(buffer); }
extern "C" int __stdcall _tcmdtab(LPWSTR buffer) { return Zero(buffer); }
extern "C" int __stdcall _winterm(LPWSTR buffer) { return Zero(buffer); }
