// The command's tokenizer and yes/no values as the command uses them: the
// tokens go to one table, and what went wrong is reported on standard error.
#pragma once

#include <windows.h>

#include "command/pure/tokens.h"

// The tokens of the latest ParseArguments call.
extern ArgumentTable Arguments;

// Number of tokens (0..MAX_ARGS); TOKENS_NOT_COUNTED for a null text (table
// untouched) or when the text overflows ArgStore (ArgCount is then 0, and
// the overflow reported).
int ParseArguments(LPCWSTR text);

// What ParseYesNo finds.
enum YesNoRead : int {
    YES_NO_STORED = 0,         // *value stored
    YES_NO_REPORTED = 1,       // no yes/no value: the error message is written
    YES_NO_NULL_POINTER = -1,  // no text or no out place
};

// Yes/No/Y/N/On/Off in any case, or the number 0 or 1.
[[nodiscard]] YesNoRead ParseYesNo(LPCWSTR text, int* value);
