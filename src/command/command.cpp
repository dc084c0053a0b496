#include "command/command.h"

const wchar_t CommandHelpText[] = L"";

// Placeholder until the command lands.
extern "C" int __stdcall skylatch(LPWSTR arguments) { return arguments ? 0 : -1; }
