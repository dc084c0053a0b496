/*
 * Implements the SKYLATCH command, which shows, changes, resets, reloads and saves the plug-in's
 * options. skylatch splits its text into the shared Arguments table and matches each token against
 * SWITCHES; each handler records its wish in a PendingRequest. No option changes until every token
 * is accepted. Then defaults or registry values are applied, the switches that were given override
 * them, the options are shown, and a requested save comes last. The remaining functions map option
 * letters and numbers to values, and values back to words for display.
 */
#include "command/command.h"

#include <climits>

#include "command/arguments.h"
#include "command/pure/number.h"
#include "frame/base/host_api.h"
#include "frame/base/options.h"
#include "frame/base/error_report.h"
#include "frame/base/identity.h"
#include "frame/base/plugin_state.h"

const wchar_t CommandHelpText[] =
    L"Display or change Skylatch options.\n\nSKYLATCH /C: /D /F: /L: /R /S\r\n\n"
    L"\t/C:\tcenter popup windows:  N A or W\n"
    L"\t/D\trestore original plugin defaults\n"
    L"\t/F:\treset focus when a dialog is closed:  N A or C\n"
    L"\t/L:\tload plugin only if Console2 is detected:  Y or N  \n"
    L"\t/R\trestore default options from the registry\n"
    L"\t/S\tsave current options to the registry as default\n"
    L"\nAny options may be combined except /D and /R.\n";

namespace {

// Marks a PendingRequest field that no switch set, so the matching option keeps its current value.
constexpr int NOT_GIVEN = -1;

// What the switches of one call ask for; applied only when all were accepted.
struct PendingRequest {
    int TimerMS = NOT_GIVEN;
    int AlwaysCenter = NOT_GIVEN;
    int RestoreFocus = NOT_GIVEN;
    int Console2Only = NOT_GIVEN;
    bool Defaults = false;
    bool Reload = false;
    bool Save = false;
};

void WriteHelp(bool withVersion) {
    QPuts(CommandHelpText);
    if (withVersion)
        Printf(L"\r\n\t\t\t\t%s  %u.%u.%u.%u (%s)\r\n", PLUGIN_NAME, PLUGIN_MAJOR, PLUGIN_MINOR, PLUGIN_BUILD, 0,
               PLUGIN_ARCH);
}

// token[1] is read only after token[0] is '/', so it is at worst the terminator. Is reads token[2]
// only after the first two characters match.
bool StartsWith(LPCWSTR token, wchar_t second) { return token[0] == L'/' && token[1] == second; }
bool Is(LPCWSTR token, wchar_t second) { return StartsWith(token, second) && token[2] == L'\0'; }

// The value of /C, /F, /L or /T: from the third character, past one ':' or '='.
LPCWSTR ValueText(LPCWSTR token) { return token + 2 + (IsValueSeparator(token[2]) ? 1 : 0); }

enum class Outcome { Accepted, Rejected, HelpShown };

// One handler per switch; each takes the upper-cased token whole.
Outcome ShowHelp(LPCWSTR token, PendingRequest&) {
    WriteHelp(token[2] == L'?');
    return Outcome::HelpShown;
}

Outcome TakeCenter(LPCWSTR token, PendingRequest& request) {
    // Only the first character counts, so "/C:ALWAYS" and "/C:A" mean the same; an empty value
    // gives the terminator and is rejected.
    const int value = AlwaysCenterFromLetter(ValueText(token)[0]);
    if (value == NO_OPTION_VALUE) {
        ReportError(L"Should be N, A, or W: \"%s\"\r\n", token);
        return Outcome::Rejected;
    }
    request.AlwaysCenter = value;
    return Outcome::Accepted;
}

Outcome TakeDefaults(LPCWSTR, PendingRequest& request) {
    request.Defaults = true;
    return Outcome::Accepted;
}

Outcome TakeFocus(LPCWSTR token, PendingRequest& request) {
    LPCWSTR text = ValueText(token);
    const int value = RestoreFocusFromValue(text);
    if (value == NO_OPTION_VALUE) {
        ReportError(L"Should be NEVER, ALWAYS, or CONSOLE2: \"%s\"\r\n", text);
        return Outcome::Rejected;
    }
    request.RestoreFocus = value;
    return Outcome::Accepted;
}

Outcome TakeLoadOnly(LPCWSTR token, PendingRequest& request) {
    int value = 0;
    // Any result other than stored rejects the switch; for text that is not yes/no, ParseYesNo has
    // already written the message.
    if (ParseYesNo(ValueText(token), &value) != YES_NO_STORED) return Outcome::Rejected;  // it wrote its own message
    request.Console2Only = value;
    return Outcome::Accepted;
}

Outcome TakeReload(LPCWSTR, PendingRequest& request) {
    request.Reload = true;
    return Outcome::Accepted;
}

Outcome TakeSave(LPCWSTR, PendingRequest& request) {
    request.Save = true;
    return Outcome::Accepted;
}

Outcome TakeTimer(LPCWSTR token, PendingRequest& request) {
    LPCWSTR text = ValueText(token);
    DWORD value = 0;
    if (ParseNumber(text, &value) != NUMBER_STORED) {
        ReportError(L"Bad value: \"%s\"\r\n", text);
        return Outcome::Rejected;
    }
    // The number is compared as DWORD against the inclusive range TIMER_MS_MIN to TIMER_MS_MAX.
    if (value < static_cast<DWORD>(TIMER_MS_MIN) || value > static_cast<DWORD>(TIMER_MS_MAX)) {
        ReportError(L"TimerMS must be %u - %u\r\n", TIMER_MS_MIN, TIMER_MS_MAX);
        return Outcome::Rejected;
    }
    request.TimerMS = static_cast<int>(value);
    return Outcome::Accepted;
}

// The switches: a letter after '/', whether more may follow it in the token
// (a value, or a second '?'), and its handler.
struct Switch {
    wchar_t Letter;
    bool TakesMore;
    Outcome (*Handle)(LPCWSTR token, PendingRequest& request);
};

// D, R and S must stand alone: "/DX" matches no entry and is reported as an unknown option.
constexpr Switch SWITCHES[] = {
    {L'?', true, ShowHelp},     {L'C', true, TakeCenter},  {L'D', false, TakeDefaults}, {L'F', true, TakeFocus},
    {L'L', true, TakeLoadOnly}, {L'R', false, TakeReload}, {L'S', false, TakeSave},     {L'T', true, TakeTimer},
};

// Matches one upper-cased token of at least one character.
Outcome MatchToken(LPCWSTR token, PendingRequest& request) {
    for (const Switch& entry : SWITCHES) {
        if (entry.TakesMore ? StartsWith(token, entry.Letter) : Is(token, entry.Letter))
            return entry.Handle(token, request);
    }
    // A token without a leading '/', such as "C:A", is reported as a syntax error.
    ReportError(token[0] == L'/' ? L"Unknown option: \"%s\"\r\n" : L"Syntax error: \"%s\"\r\n", token);
    return Outcome::Rejected;
}

void ReloadFromRegistry() {
    // Reloads every option row, in table order.
    for (int row = 0; row < OPTION_COUNT; ++row) LoadTableOption(static_cast<OptionRow>(row), false);
}

void ShowOptions(bool timerGiven) {
    const PluginOptions& options = State.Options;
    Printf(L"\r\nSkylatch plugin v%u.%u.%u options:\r\n", PLUGIN_MAJOR, PLUGIN_MINOR, PLUGIN_BUILD);
    QPuts(L"\r\n   Center popup windows .................  /C : ");
    QPuts(AlwaysCenterWord(options.AlwaysCenter));
    QPuts(L"\r\n   Reset focus after a dialog closes ....  /F : ");
    QPuts(RestoreFocusWord(options.RestoreFocus));
    QPuts(L"\r\n   Load only in Console2 / WinTerm ......  /L : ");
    QPuts(options.Console2Only ? L"Yes" : L"No");
    // The timer line appears only when /T was given or the timer differs from its table default.
    if (timerGiven || options.TimerMS != OPTION_TABLE[OPTION_TIMER_MS].Default)
        Printf(L"\r\n   Timer rate ...........................  /T : %d ms\r\n\r\n", options.TimerMS);
    QPuts(L"\r\n");
}

}  // namespace

int AlwaysCenterFromLetter(wchar_t letter) {
    switch (letter) {
        case L'N':
            return CENTER_AS_NEEDED;
        case L'A':
        case L'Y':
            return CENTER_ALWAYS;
        case L'W':
            return CENTER_BESIDE;
        default:
            return NO_OPTION_VALUE;
    }
}

int RestoreFocusFromValue(LPCWSTR text) {
    // Letters are checked first, so "N" and "NEVER" both mean never; any other text must be a
    // number.
    switch (text[0]) {
        case L'N':
            return RESTORE_NEVER;
        case L'A':
            return RESTORE_ALWAYS;
        case L'C':
            return RESTORE_CONSOLE2_WINTERM;
        default:
            break;
    }
    DWORD number = 0;
    // The number is the option value itself, accepted from 0 up to RESTORE_CONSOLE2_WINTERM.
    if (ParseNumber(text, &number) != NUMBER_STORED || number > static_cast<DWORD>(RESTORE_CONSOLE2_WINTERM))
        return NO_OPTION_VALUE;
    return static_cast<int>(number);
}

LPCWSTR AlwaysCenterWord(int value) {
    // Any value that is neither Always nor Beside, including an unknown one, shows as "as Needed".
    if (value == CENTER_ALWAYS) return L"Always";
    if (value == CENTER_BESIDE) return L"put beside Window";
    return L"as Needed";
}

LPCWSTR RestoreFocusWord(int value) {
    if (value == RESTORE_NEVER) return L"Never";
    if (value == RESTORE_CONSOLE2_WINTERM) return L"Console2 and WinTerm only";
    return L"Always";
}

extern "C" int __stdcall skylatch(LPWSTR arguments) {
    // A null text returns at once and shows nothing.
    if (!arguments) return COMMAND_NO_TEXT;
    // An overflow has already been reported and leaves no tokens: the
    // options are then shown as for a bare command.
    ParseArguments(arguments);

    PendingRequest request;
    for (int i = 0; i < Arguments.ArgCount; ++i) {
        if (Arguments.ArgLength[i] == 0) continue;  // only quoted blanks
        // The first rejected switch ends the call before any option changes. Help ends it too,
        // even after other switches, so "/C:A /?" changes nothing.
        switch (MatchToken(Arguments.ArgText[i], request)) {
            case Outcome::Accepted:
                break;
            case Outcome::Rejected:
                return COMMAND_REJECTED;
            case Outcome::HelpShown:
                return COMMAND_DONE;
        }
    }

    // Checked after every token is read, so the order of /D and /R on the line does not matter.
    if (request.Defaults && request.Reload) {
        ReportError(L"Can\u2019t combine /D and /R\r\n");
        return COMMAND_REJECTED;
    }
    PluginOptions& options = State.Options;
    if (request.Defaults) {
        // Defaults or registry values come before the single switches, so "/D /C:W" resets
        // everything and then centers beside the window.
        for (int row = 0; row < OPTION_COUNT; ++row) ResetTableOption(static_cast<OptionRow>(row));
    } else if (request.Reload) {
        ReloadFromRegistry();
    }
    if (request.TimerMS != NOT_GIVEN) options.TimerMS = request.TimerMS;
    if (request.AlwaysCenter != NOT_GIVEN) options.AlwaysCenter = request.AlwaysCenter;
    if (request.RestoreFocus != NOT_GIVEN) options.RestoreFocus = request.RestoreFocus;
    if (request.Console2Only != NOT_GIVEN) options.Console2Only = request.Console2Only;

    ShowOptions(request.TimerMS != NOT_GIVEN);
    // The save comes after the options are changed and shown. If it fails, the call returns
    // COMMAND_NOT_SAVED, but the changed options stay in memory.
    if (request.Save && SaveOptions() != OPTIONS_SAVED) return COMMAND_NOT_SAVED;
    return COMMAND_DONE;
}
