#include "command/arguments.h"

#include "frame/base/error_report.h"

ArgumentTable Arguments;

int ParseArguments(LPCWSTR text) {
    const TokenScan scan = TokenizeArguments(text, Arguments);
    if (scan.Fault == TokenFault::StoreFull)
        ReportError(L"Buffer overflow: b = %d, MAX_ARG_LEN = %d \r\n", scan.StoreAt, MAX_ARG_LEN);
    return scan.Count;
}

int ParseYesNo(LPCWSTR text, int* value) {
    switch (ReadYesNo(text, value)) {
        case YesNoFault::None:
            return 0;
        case YesNoFault::NotYesNo:
            ReportError(L"Should be YES or NO: \"%s\"\r\n", text);
            return 1;
        case YesNoFault::NullPointer:
            break;
    }
    return -1;
}
