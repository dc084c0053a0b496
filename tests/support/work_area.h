// The work areas of the test display's monitors (the monitor less the
// taskbar and docked bars), as a check expects a placement inside them.
#pragma once

#include <windows.h>

// The work area of a monitor; empty for no monitor.
RECT WorkAreaOf(HMONITOR monitor);

// The primary monitor's work area.
RECT PrimaryWorkArea();

// The work area of the monitor that holds point; empty when none does.
RECT WorkAreaAt(POINT point);
