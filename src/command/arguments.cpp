/*
 * Connects the pure tokenizer and the yes/no reader to error reporting. ParseArguments fills the
 * shared Arguments table and reports a full store. ParseYesNo reports text that is not a yes/no
 * value but writes no message for a null pointer.
 */
#include "command/arguments.h"

#include "frame/base/error_report.h"

ArgumentTable Arguments;

int ParseArguments(LPCWSTR text) {
    const TokenScan scan = TokenizeArguments(text, Arguments);
    if (scan.Fault == TokenFault::StoreFull)
        ReportError(L"Buffer overflow: b = %d, MAX_ARG_LEN = %d \r\n", scan.StoreAt, MAX_ARG_LEN);
    return scan.Count;
}

YesNoRead ParseYesNo(LPCWSTR text, int* value) {
    switch (ReadYesNo(text, value)) {
        case YesNoFault::None:
            return YES_NO_STORED;
        case YesNoFault::NotYesNo:
            ReportError(L"Should be YES or NO: \"%s\"\r\n", text);
            return YES_NO_REPORTED;
        case YesNoFault::NullPointer:
            break;
    }
    return YES_NO_NULL_POINTER;
}
