// The four options: their values, their record, and one table of where
// each comes from, what it may be and what it is without a source. The load,
// the reload, the save and the command's defaults all read the table.
#pragma once

#include <windows.h>

#include <climits>

// AlwaysCenter's values: any value other than 1 and 2 means as needed.
constexpr int CENTER_AS_NEEDED = 0;
constexpr int CENTER_ALWAYS = 1;
constexpr int CENTER_BESIDE = 2;  // put beside the host window

// RestoreFocus's values: any value other than 0 and 2 means always.
constexpr int RESTORE_NEVER = 0;
constexpr int RESTORE_ALWAYS = 1;
constexpr int RESTORE_CONSOLE2_WINTERM = 2;  // only while Console2 or Windows Terminal is known

// The four options (their names, ranges and defaults: the table below).
struct PluginOptions {
    int AlwaysCenter;  // CENTER_*
    int RestoreFocus;  // RESTORE_*
    int Console2Only;  // nonzero: refuse to load outside Console2 / Windows Terminal
    int TimerMS;       // watch timer interval, 10..1000
};

constexpr int TIMER_MS_MIN = 10;
constexpr int TIMER_MS_MAX = 1000;

// One row per option: where it comes from, what it may be, what it is
// without a source, and where the record keeps it.
struct OptionEntry {
    LPCWSTR EnvironmentName;  // the variable the load reads first
    LPCWSTR ValueName;        // the REG_DWORD value under OPTIONS_KEY
    int Minimum;
    int Maximum;
    int Default;
    int PluginOptions::*Field;
};

// Rows of OPTION_TABLE, in the order the save writes them.
enum OptionRow { OPTION_TIMER_MS, OPTION_CONSOLE2_ONLY, OPTION_ALWAYS_CENTER, OPTION_RESTORE_FOCUS, OPTION_COUNT };

constexpr OptionEntry OPTION_TABLE[OPTION_COUNT] = {
    {L"Skylatch_Timer", L"TimerMS", TIMER_MS_MIN, TIMER_MS_MAX, 125, &PluginOptions::TimerMS},
    {L"Skylatch_Console2_Only", L"Console2Only", INT_MIN, INT_MAX, 0, &PluginOptions::Console2Only},
    {L"Skylatch_Always_Center", L"AlwaysCenter", INT_MIN, INT_MAX, CENTER_ALWAYS, &PluginOptions::AlwaysCenter},
    {L"Skylatch_Restore_Focus", L"RestoreFocus", INT_MIN, INT_MAX, RESTORE_CONSOLE2_WINTERM,
     &PluginOptions::RestoreFocus},
};
