#include "frame/base/error_report.h"

#include "frame/base/host_text.h"
#include "frame/base/identity.h"
#include "frame/pure/buffers.h"

int WriteErrorHeader() {
    Qprintf(GetStdHandle(STD_ERROR_HANDLE), L"%s plugin: ", PLUGIN_NAME);
    static wchar_t buffer[EXPANSION_CHARS];
    ExpandText(buffer, EXPANSION_CHARS, L"%_batch");
    if (buffer[0] == L'0') return 0;
    ExpandText(buffer, EXPANSION_CHARS, L"%_batchname [%_batchline]  ");
    // The name is printed as it stands: a '%' in it is no format directive.
    Qprintf(GetStdHandle(STD_ERROR_HANDLE), L"%s", buffer);
    return 0;
}
