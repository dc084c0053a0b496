/*
 * Reads and sets the foreground lock timeout with SystemParametersInfoW. A failed read gives 0.
 * The setter passes the value itself in the pointer argument and broadcasts the change.
 */
#include "support/system_settings.h"

DWORD ForegroundLockTimeout() {
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    return timeout;
}

void SetForegroundLockTimeout(DWORD timeout) {
    SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(static_cast<UINT_PTR>(timeout)),
                          SPIF_SENDWININICHANGE);
}
