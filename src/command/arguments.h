// The command's tokenizer and yes/no values as the command uses them: the
// tokens go to one table, and what went wrong is reported on standard error.
#pragma once

#include <windows.h>

#include "command/pure/tokens.h"

// The tokens of the latest ParseArguments call.
extern ArgumentTable Arguments;

// Number of tokens (0..MAX_ARGS); -1 for a null text (table untouched) or
// when the text overflows ArgStore (ArgCount is then 0, and the overflow
// reported).
int ParseArguments(LPCWSTR text);

// Yes/No/Y/N/On/Off in any case, or the number 0 or 1. 0 and *value stored;
// 1 after an error message; -1 for a null pointer.
int ParseYesNo(LPCWSTR text, int* value);
