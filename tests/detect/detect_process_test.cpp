// The detection code called directly in a test process that has a console
// of its own, with real processes attached to it and real windows: ancestry,
// the console's process list past 64 entries, the ConEmuC lookup and check,
// the Take Command search with its console writes, Windows Terminal behind a
// "PseudoConsoleWindow", bad input, and that no handle is left behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detect/ancestry.h"
#include "detect/pure/names.h"
#include "detect/variables.h"
#include "detect/hosts.h"
#include "frame/base/plugin_state.h"
#include "frame/pure/buffers.h"
#include "staging.h"
#include "support/pump.h"
#include "support/own_console.h"
#include "support/temp_file.h"
#include "support/window_checks.h"
#include "frame/pure/unique.h"

namespace {

// Wine gives a new handle the lowest free slot, so the value a new handle
// gets is the same before and after code that released every handle it took.
HANDLE NextHandleSlot() {
    HANDLE slot = nullptr;
    {
        const UniqueHandle probe(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        slot = probe.Get();
    }
    return slot;
}

// ---- A console of the test's own, with processes attached ----

std::vector<DWORD> ConsoleIds() {
    ConsoleProcessList list;
    ReadConsoleProcessList(&list);
    return std::vector<DWORD>(list.Ids.Get(), list.Ids.Get() + list.Count);
}

// Whether ids holds id; a failure shows the list.
::testing::AssertionResult Lists(const std::vector<DWORD>& ids, DWORD id) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "process " << id << " is not in " << ::testing::PrintToString(ids);
}

// Two paths equal but for the letter case of A to Z; a failure shows both.
::testing::AssertionResult SamePathNoCase(const std::wstring& expected, const wchar_t* actual) {
    if (AsciiEqualNoCase(expected.c_str(), actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the path is \"" << Utf8(actual) << "\", wanted \"" << Utf8(expected)
                                         << "\" in any letter case";
}

class OwnConsole : public testing::Test {
protected:
    void SetUp() override {
        ResetPluginState();
        ASSERT_TRUE(MakeOwnConsole());
    }
    void TearDown() override {
        companions_.clear();
        for (HWND window : windows_) DestroyWindow(window);
        SetEnvironmentVariableW(L"ConEmuHWND", nullptr);
        SetEnvironmentVariableW(L"SKYLATCH_FAKE_ISCONEMU", nullptr);
        SetEnvironmentVariableW(L"SKYLATCH_FAKE_CONEMU_LOG", nullptr);
        FreeConsole();
        ResetPluginState();
    }

    // A program from the bin folder started on this console; returns once
    // the console lists it.
    DWORD Attach(const std::wstring& program, const std::wstring& arguments) {
        return AttachCommandLine(SiblingProgram(program) + L" " + arguments);
    }
    DWORD AttachCommandLine(const std::wstring& commandLine) {
        StagedProcess process = StartStagedProcess(commandLine, 0);
        EXPECT_TRUE(process.Started()) << Utf8(commandLine) << " did not start: CreateProcess error " << GetLastError();
        const DWORD id = process.id;
        if (process.Started()) {
            EXPECT_TRUE(PumpUntil([id] { return AttachedToConsole(id); }, 15000))
                << Utf8(commandLine) << ": process " << id << " did not appear within 15 s in this console's list "
                << ::testing::PrintToString(ConsoleIds());
        }
        companions_.push_back(std::move(process));
        return id;
    }
    HWND Window(LPCWSTR className) {
        HWND window = MakeStagedWindow(className, 100, 100, 400, 300);
        EXPECT_NE(nullptr, window) << "no window of class " << Utf8(className) << ": error " << GetLastError();
        windows_.push_back(window);
        return window;
    }

    std::vector<StagedProcess> companions_;
    std::vector<HWND> windows_;
};

std::wstring FullPath(const std::wstring& name) { return ProgramFolder() + name; }

TEST_F(OwnConsole, MoreThanSixtyFourAttachedProcessesAreAllReadAndExamined) {
    std::vector<DWORD> started;
    for (int i = 0; i < 70; ++i) started.push_back(Attach(L"host_frame.exe", L"--linger 60000"));
    started.push_back(Attach(L"ConEmuC64.exe", L"--linger 60000"));
    std::vector<DWORD> ids = ConsoleIds();
    EXPECT_GE(ids.size(), 72u);  // this process and the 71 started
    EXPECT_TRUE(Lists(ids, GetCurrentProcessId()));
    for (DWORD id : started) EXPECT_TRUE(Lists(ids, id));

    std::vector<wchar_t> path(MODULE_PATH_CHARS);
    EXPECT_EQ(0, FindConEmuCPath(path.data()));
    EXPECT_TRUE(SamePathNoCase(FullPath(L"ConEmuC64.exe"), path.data()));
}

TEST_F(OwnConsole, TheFirstAttachedConEmuCProgramGivesItsFullPath) {
    std::vector<wchar_t> path(MODULE_PATH_CHARS);
    EXPECT_EQ(1, FindConEmuCPath(path.data()));  // only this process so far

    const DWORD plain = Attach(L"ConEmuC.exe", L"--linger 60000");
    const DWORD wide = Attach(L"ConEmuC64.exe", L"--linger 60000");
    std::vector<DWORD> ids = ConsoleIds();
    const bool plainFirst = std::find(ids.begin(), ids.end(), plain) < std::find(ids.begin(), ids.end(), wide);
    ASSERT_EQ(0, FindConEmuCPath(path.data()));
    EXPECT_TRUE(SamePathNoCase(FullPath(plainFirst ? L"ConEmuC.exe" : L"ConEmuC64.exe"), path.data()))
        << "console list " << ::testing::PrintToString(ids) << ", ConEmuC.exe " << plain << ", ConEmuC64.exe " << wide;
}

TEST_F(OwnConsole, AConEmuCProgramNamedInAnyLetterCaseMatches) {
    const UniqueTempFile copy(TempFolder() + L"conemuc64.EXE");
    ASSERT_TRUE(Win32Ok(CopyFileW(FullPath(L"ConEmuC64.exe").c_str(), copy.Get().c_str(), FALSE)));
    AttachCommandLine(L"\"" + copy.Get() + L"\" --linger 60000");
    std::vector<wchar_t> path(MODULE_PATH_CHARS);
    EXPECT_EQ(0, FindConEmuCPath(path.data()));
    EXPECT_STREQ(L"conemuc64.EXE", FileNamePart(path.data()));
    companions_.clear();  // ended before the copy of their program is deleted
}

// ---- ConEmu ----

// The first "VirtualConsoleClass" window in enumeration order.
HWND FirstConEmuWindow() {
    struct Search {
        static BOOL CALLBACK Note(HWND window, LPARAM found) {
            wchar_t name[64] = {};
            RealGetWindowClassW(window, name, 64);
            if (!*reinterpret_cast<HWND*>(found) && wcscmp(name, L"VirtualConsoleClass") == 0)
                *reinterpret_cast<HWND*>(found) = window;
            return TRUE;
        }
    };
    HWND found = nullptr;
    EnumWindows(Search::Note, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring Decimal(HWND window) { return std::to_wstring(reinterpret_cast<UINT_PTR>(window)); }
// The window's number in decimal after as many zeros as make length characters.
std::wstring ZeroPadded(HWND window, size_t length) {
    const std::wstring digits = Decimal(window);
    return std::wstring(length - digits.size(), L'0') + digits;
}
std::wstring Hex(HWND window, const wchar_t* prefix) {
    wchar_t text[32];
    swprintf(text, 32, L"%ls%x", prefix, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

TEST_F(OwnConsole, ConEmuWindowFromTheCheckAndConEmuHwnd) {
    // The fake ConEmuC's log of the check command's runs.
    const UniqueTempFile log = MakeTempFile(L"cec");
    ASSERT_TRUE(log) << "no temporary file for the check log (error " << GetLastError() << ")";
    SetEnvironmentVariableW(L"SKYLATCH_FAKE_CONEMU_LOG", log.Get().c_str());
    const auto unsetLog = MakeScopeExit([] { SetEnvironmentVariableW(L"SKYLATCH_FAKE_CONEMU_LOG", nullptr); });
    // No ConEmuC program on the console: nothing is run, nothing found.
    HWND named = Window(L"VirtualConsoleClass");
    SetEnvironmentVariableW(L"ConEmuHWND", Decimal(named).c_str());
    EXPECT_EQ(nullptr, FindConEmuWindow());
    EXPECT_EQ(std::vector<std::string>{}, TakeLines(log.Get()));

    Attach(L"ConEmuC.exe", L"--linger 60000");
    HWND other = Window(L"VirtualConsoleClass");  // the first in enumeration order now, most likely
    HWND wrongClass = Window(L"Console_2_Main");
    HWND gone = Window(L"VirtualConsoleClass");
    DestroyWindow(gone);
    const HWND first = FirstConEmuWindow();
    ASSERT_TRUE(first == named || first == other)
        << "the first ConEmu window is " << DescribeWindow(first) << ", wanted " << DescribeWindow(named) << " or "
        << DescribeWindow(other);

    struct Case {
        std::wstring value;  // empty: the variable is removed
        HWND expected;
    };
    const Case cases[] = {
        {Decimal(named), named},
        {Hex(named, L"0x"), named},
        {Hex(named, L"0X"), named},
        {Decimal(other), other},
        {L"", first},
        {L"garbage", first},
        {Decimal(named) + L" ", first},
        {L"-" + Decimal(named), first},
        {Decimal(wrongClass), first},                        // a window of another class
        {Hex(gone, L"0x"), first},                           // no window any more
        {std::wstring(ENVIRONMENT_CHARS, L'7'), first},      // longer than the room for it
        {std::wstring(ENVIRONMENT_CHARS - 1, L'7'), first},  // fits, but is no 32-bit number
        {L"00000000000000000000" + Decimal(named), named},
        {ZeroPadded(named, ENVIRONMENT_CHARS - 1), named},  // just fits the room
        {ZeroPadded(named, ENVIRONMENT_CHARS), first},      // one zero more: does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.value.substr(0, 40)));
        SetEnvironmentVariableW(L"ConEmuHWND", c.value.empty() ? nullptr : c.value.c_str());
        EXPECT_EQ(c.expected, FindConEmuWindow());
    }
    // Each search ran the check through the host, with the program's full path.
    std::vector<std::string> runs = TakeLines(log.Get());
    ASSERT_EQ(std::size(cases), runs.size());
    EXPECT_EQ("\"" + Utf8(FullPath(L"ConEmuC.exe")) + "\" /GUIMACRO IsConEmu\n", runs[0]);

    // A check that fails means no ConEmu, whatever windows there are.
    SetEnvironmentVariableW(L"SKYLATCH_FAKE_ISCONEMU", L"1");
    SetEnvironmentVariableW(L"ConEmuHWND", Decimal(named).c_str());
    EXPECT_EQ(nullptr, FindConEmuWindow());
    EXPECT_EQ(1u, TakeLines(log.Get()).size());
    SetEnvironmentVariableW(L"SKYLATCH_FAKE_ISCONEMU", nullptr);

    // No "VirtualConsoleClass" window at all.
    for (HWND window : {named, other}) DestroyWindow(window);
    SetEnvironmentVariableW(L"ConEmuHWND", nullptr);
    EXPECT_EQ(nullptr, FindConEmuWindow());
}

// ---- Take Command ----

struct Cell {
    COORD cursor;
    wchar_t under;
};

// Writes text at the start of a fresh line and puts the cursor on its last character.
Cell PlaceMark(HANDLE console, const wchar_t* text) {
    DWORD written = 0;
    WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
    WriteConsoleW(console, text, static_cast<DWORD>(wcslen(text)), &written, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console, &info);
    COORD cursor = info.dwCursorPosition;
    cursor.X -= 1;
    SetConsoleCursorPosition(console, cursor);
    return {cursor, 0};
}

Cell ReadCell(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console, &info);
    Cell cell = {info.dwCursorPosition, 0};
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, &cell.under, 1, info.dwCursorPosition, &read);
    return cell;
}

TEST_F(OwnConsole, TakeCommandWindowOfAnAttachedProcessAndTheConsoleWrites) {
    const UniqueHandle consoleOwner(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                nullptr));
    ASSERT_TRUE(consoleOwner) << "CONOUT$ could not be opened (error " << GetLastError() << ")";
    const HANDLE console = consoleOwner.Get();

    // No candidate window: nothing is written.
    Cell before = PlaceMark(console, L"xyQ");
    EXPECT_EQ(nullptr, FindTakeCommandWindow());
    Cell after = ReadCell(console);
    EXPECT_EQ(L'Q', after.under);

    // A window of a process that is not on this console: the console is
    // written to, but nothing is found. The marks leave the cursor where it
    // was and blank the cell under it.
    StagedProcess stranger = StartStagedProcess(
        SiblingProgram(L"host_frame.exe") + L" --window XTPMainFrame --linger 60000", CREATE_NEW_CONSOLE);
    ASSERT_TRUE(PumpUntil([] { return FindWindowW(L"XTPMainFrame", nullptr) != nullptr; }, 15000))
        << "the stranger's XTPMainFrame window did not appear within 15 s (process " << stranger.id << ")";
    before = PlaceMark(console, L"xyQ");
    EXPECT_EQ(nullptr, FindTakeCommandWindow());
    after = ReadCell(console);
    EXPECT_EQ(before.cursor.X, after.cursor.X);
    EXPECT_EQ(before.cursor.Y, after.cursor.Y);
    EXPECT_EQ(L' ', after.under);

    // A companion on this console with an "Afx:00400000:8:" window.
    const DWORD companion = Attach(L"host_frame.exe", L"--window Afx:00400000:8:10003:0:0 --linger 60000");
    HWND afx = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (afx = FindWindowW(L"Afx:00400000:8:10003:0:0", nullptr)) != nullptr; }, 15000))
        << "the companion's Afx window did not appear within 15 s (process " << companion << ")";
    EXPECT_EQ(afx, FindTakeCommandWindow());

    // This process's own window: the earlier process in the console's list wins.
    HWND own = Window(L"XTPMainFrame");
    std::vector<DWORD> ids = ConsoleIds();
    const bool ownFirst =
        std::find(ids.begin(), ids.end(), GetCurrentProcessId()) < std::find(ids.begin(), ids.end(), companion);
    EXPECT_EQ(ownFirst ? own : afx, FindTakeCommandWindow())
        << "console list " << ::testing::PrintToString(ids) << ", companion " << companion;

    // Without a console: no list, no writes, nothing found.
    FreeConsole();
    EXPECT_EQ(nullptr, FindTakeCommandWindow());
}

TEST_F(OwnConsole, TheConsoleWritesGoToTheConsoleNotToRedirectedOutput) {
    const UniqueHandle file = ScratchFile("", NOT_INHERITED);
    ASSERT_TRUE(file) << "the scratch file could not be made (error " << GetLastError() << ")";
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file.Get());
    Window(L"XTPMainFrame");
    FindTakeCommandWindow();
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    EXPECT_EQ(0u, GetFileSize(file.Get(), nullptr)) << "written: " << ReadAllText(file.Get());
}

// ---- Windows Terminal ----

TEST_F(OwnConsole, WinTermWindowOfThisProcessBehindAPseudoConsoleWindow) {
    HWND cascadia = Window(L"CASCADIA_HOSTING_WINDOW_CLASS");
    HWND pseudo = Window(L"PseudoConsoleWindow");
    HWND other = Window(L"WineConsoleClass_");

    // Another console class gives null before any enumeration: the ancestor
    // list, built only while comparing owners, stays empty.
    EXPECT_EQ(nullptr, FindWinTermWindowFor(other));
    EXPECT_EQ(nullptr, FindWinTermWindowFor(nullptr));
    EXPECT_EQ(nullptr, FindWinTermWindow());  // the real console window
    EXPECT_EQ(nullptr, State.AncestorList);

    // Entry 0 of the ancestor list is this process: its own window counts.
    EXPECT_EQ(cascadia, FindWinTermWindowFor(pseudo));
    ASSERT_NE(nullptr, State.AncestorList);
    EXPECT_EQ(GetCurrentProcessId(), State.AncestorList[0]);
    DWORD* built = State.AncestorList;
    EXPECT_EQ(cascadia, FindWinTermWindowFor(pseudo));
    EXPECT_EQ(built, State.AncestorList);  // not built again while it has entries
}

// ---- Any other pseudo-console terminal ----

// In one process only rule (a) can find a window: the walk passes over this
// process's own windows. The walk across processes is in detect_e2e_tests.
// The visible windows are left to the end of the test's process: under Wine
// destroying a shown window waits about two seconds.
TEST_F(OwnConsole, TerminalWindowThroughThePseudoConsoleWindowsRootOwner) {
    HWND terminal = MakeStagedWindow(L"SkylatchStagedTerminal", 100, 100, 400, 300);
    ASSERT_NE(nullptr, terminal);
    HWND hidden = CreateWindowExW(0, L"SkylatchStagedTerminal", L"hidden", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, hidden);
    auto pseudoOwnedBy = [this](HWND owner) {
        HWND pseudo = CreateWindowExW(0, L"PseudoConsoleWindow", L"", WS_POPUP, 0, 0, 0, 0, owner, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(nullptr, pseudo) << "error " << GetLastError();
        windows_.push_back(pseudo);
        return pseudo;
    };
    ASSERT_TRUE(EnsureWindowClass(L"PseudoConsoleWindow"));
    ASSERT_TRUE(EnsureWindowClass(L"WineConsoleClass_"));
    HWND other = CreateWindowExW(0, L"WineConsoleClass_", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);

    // Another console class gives null before anything is read.
    EXPECT_EQ(nullptr, FindTerminalWindowFor(other, nullptr));
    EXPECT_EQ(nullptr, FindTerminalWindowFor(nullptr, nullptr));
    EXPECT_EQ(nullptr, FindTerminalWindow());  // the real console window
    EXPECT_EQ(nullptr, State.AncestorList);

    // A visible owner is found without a walk, whoever owns it.
    HWND owned = pseudoOwnedBy(terminal);
    EXPECT_EQ(terminal, FindTerminalWindowFor(owned, nullptr));
    EXPECT_EQ(nullptr, State.AncestorList);
    // A hidden owner is passed over, and so is every window of this process.
    EXPECT_EQ(nullptr, FindTerminalWindowFor(pseudoOwnedBy(hidden), terminal));
    EXPECT_EQ(nullptr, FindTerminalWindowFor(pseudoOwnedBy(nullptr), terminal));
    ASSERT_NE(nullptr, State.AncestorList);
    EXPECT_EQ(GetCurrentProcessId(), State.AncestorList[0]);

    // The load's reading: the same answers.
    PseudoConsoleDesktop desktop;
    ReadPseudoConsoleDesktop(owned, &desktop);
    EXPECT_TRUE(desktop.Pseudo);
    EXPECT_EQ(nullptr, WinTermWindowOn(desktop));
    EXPECT_EQ(terminal, TerminalWindowOn(desktop, nullptr));
    PseudoConsoleDesktop notPseudo;
    ReadPseudoConsoleDesktop(other, &notPseudo);
    EXPECT_FALSE(notPseudo.Pseudo);
    EXPECT_EQ(nullptr, TerminalWindowOn(notPseudo, nullptr));
}

// The load's reading holds Windows Terminal's candidates as its search
// does: the first 32, and a 33rd is ignored while the pass goes on. The
// windows are left to the end of the test's process.
TEST_F(OwnConsole, TheLoadsReadingKeepsTheFirst32WindowsTerminalCandidates) {
    for (int i = 0; i < 34; ++i)
        ASSERT_NE(nullptr, MakeStagedWindow(L"CASCADIA_HOSTING_WINDOW_CLASS", 10 + i, 10 + i, 200, 100));
    ASSERT_TRUE(EnsureWindowClass(L"PseudoConsoleWindow"));
    HWND pseudo = CreateWindowExW(0, L"PseudoConsoleWindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, pseudo);
    PseudoConsoleDesktop desktop;
    ReadPseudoConsoleDesktop(pseudo, &desktop);
    EXPECT_EQ(32u, desktop.WinTermCount);
    for (UINT i = 0; i < desktop.WinTermCount; ++i) EXPECT_EQ(GetCurrentProcessId(), desktop.WinTermProcessIds[i]);
    // This process's own window counts for Windows Terminal (entry 0).
    EXPECT_EQ(desktop.WinTermWindows[0], WinTermWindowOn(desktop));
    EXPECT_EQ(FindWinTermWindowFor(pseudo), WinTermWindowOn(desktop));
}

// ---- The variables ----

std::string Value(int(__stdcall* variable)(LPWSTR)) {
    std::vector<wchar_t> buffer(8192, L'#');
    EXPECT_EQ(0, variable(buffer.data()));
    return Utf8(buffer.data());
}

TEST_F(OwnConsole, VariablesSearchAfreshOrShowWhatWasFound) {
    EXPECT_EQ("0", Value(_console2));
    EXPECT_EQ("0", Value(_conemu));
    EXPECT_EQ("0", Value(_tcmdtab));
    EXPECT_EQ("0", Value(_winterm));
    EXPECT_EQ("0", Value(_terminal));

    // Hosts that appear after the load: %_TCMDTAB and %_CONEMU find them at
    // the next expansion and keep nothing.
    HWND takeCommand = Window(L"XTPMainFrame");
    EXPECT_EQ(HandleText(takeCommand), Value(_tcmdtab));
    Attach(L"ConEmuC.exe", L"--linger 60000");
    HWND conEmu = Window(L"VirtualConsoleClass");
    EXPECT_EQ(HandleText(conEmu), Value(_conemu));
    EXPECT_EQ(nullptr, State.TakeCommandWindow);
    EXPECT_EQ(nullptr, State.ConEmuWindow);
    DestroyWindow(takeCommand);
    EXPECT_EQ("0", Value(_tcmdtab));

    // %_CONSOLE2 and %_WINTERM show the stored windows, closed or not.
    HWND closed = Window(L"Console_2_Main");
    DestroyWindow(closed);
    State.Console2Window = closed;
    State.WinTermWindow = reinterpret_cast<HWND>(0x000bcd0e);
    EXPECT_EQ(HandleText(closed), Value(_console2));
    EXPECT_EQ("0x000BCD0E", Value(_winterm));

    // %_TERMINAL shows the stored window, digits in lower case, and searches
    // nothing (the ancestor list stays unbuilt).
    State.TerminalWindow = reinterpret_cast<HWND>(0x000bcd0e);
    EXPECT_EQ("0x000bcd0e", Value(_terminal));
    EXPECT_EQ(nullptr, State.AncestorList);
    State.TerminalWindow = nullptr;
    EXPECT_EQ("0", Value(_terminal));
}

// ---- Windows of one class: the 32 slots ----

// The windows are left to the end of the test's process, as above: in a
// Wine prefix that hands windows to a window manager, destroying each of
// them would wait two seconds for one.
TEST(CandidateWindows, OnlyTheFirst32InEnumerationOrderAreKept) {
    std::vector<HWND> made;
    for (int i = 0; i < 40; ++i) made.push_back(MakeStagedWindow(L"Console_2_Main", 10 + i, 10 + i, 200, 100));
    std::vector<HWND> order;  // this process's Console_2_Main windows as EnumWindows gives them
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT))
        if (std::find(made.begin(), made.end(), window) != made.end()) order.push_back(window);
    ASSERT_EQ(40u, order.size());

    CandidateTable table;
    EXPECT_EQ(32, CollectCandidates([](LPCWSTR name) { return wcscmp(name, L"Console_2_Main") == 0; }, &table));
    for (int slot = 0; slot < 32; ++slot) {
        EXPECT_EQ(order[slot], table.Windows[slot]) << slot;
        EXPECT_EQ(GetCurrentProcessId(), table.ProcessIds[slot]) << slot;
    }
    // None of them belongs to an ancestor.
    EXPECT_EQ(nullptr, FindConsole2Window());
}

TEST(CandidateWindows, CollectWindowsOfClassStopsAtTheWindowThatFindsItFull) {
    std::vector<HWND> made;
    for (int i = 0; i < 33; ++i)
        made.push_back(MakeStagedWindow(L"CASCADIA_HOSTING_WINDOW_CLASS", 10 + i, 10 + i, 200, 100));
    MakeStagedWindow(L"Other_Class", 0, 0, 100, 100);

    HWND windows[32] = {};
    DWORD ids[32] = {};
    WindowClassSearch search = {L"CASCADIA_HOSTING_WINDOW_CLASS", 32, 0, windows, ids};
    EnumWindows(CollectWindowsOfClass, reinterpret_cast<LPARAM>(&search));
    EXPECT_EQ(32u, search.Count);
    for (DWORD id : ids) EXPECT_EQ(GetCurrentProcessId(), id);

    // Called directly: the 33rd matching window stops the enumeration, another class does not.
    HWND more[2] = {};
    WindowClassSearch full = {L"CASCADIA_HOSTING_WINDOW_CLASS", 1, 0, more, nullptr};
    EXPECT_EQ(TRUE, CollectWindowsOfClass(made[0], reinterpret_cast<LPARAM>(&full)));
    EXPECT_EQ(1u, full.Count);
    EXPECT_EQ(made[0], more[0]);
    EXPECT_EQ(FALSE, CollectWindowsOfClass(made[1], reinterpret_cast<LPARAM>(&full)));
    EXPECT_EQ(TRUE, CollectWindowsOfClass(FindWindowW(L"Other_Class", nullptr), reinterpret_cast<LPARAM>(&full)));
    EXPECT_EQ(TRUE, CollectWindowsOfClass(nullptr, reinterpret_cast<LPARAM>(&full)));  // class unreadable
    EXPECT_EQ(1u, full.Count);
    EXPECT_EQ(nullptr, more[1]);
}

// ---- Ancestry ----

// The frame that host_frame started as its child, from a snapshot.
DWORD ChildOf(DWORD parent) {
    DWORD found = 0;
    PumpUntil(
        [&] {
            const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
            PROCESSENTRY32W entry = {};
            entry.dwSize = sizeof entry;
            for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
                 more = Process32NextW(snapshot.Get(), &entry))
                if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, L"host_frame.exe") == 0)
                    found = entry.th32ProcessID;
            return found != 0;
        },
        15000);
    return found;
}

class Ancestry : public testing::Test {
protected:
    void SetUp() override { ResetPluginState(); }
    void TearDown() override { ResetPluginState(); }
};

TEST_F(Ancestry, ThisProcessFirstThenItsParents) {
    EXPECT_EQ(State.AncestorCount, BuildAncestorList(0));
    ASSERT_GE(State.AncestorCount, 1);
    EXPECT_EQ(GetCurrentProcessId(), State.AncestorList[0]);
    for (int i = 0; i < State.AncestorCount; ++i) EXPECT_NE(0u, State.AncestorList[i]);

    // A grandchild: itself, its parent, this process, then this process's ancestors.
    const int mine = State.AncestorCount;
    std::vector<DWORD> own(State.AncestorList, State.AncestorList + mine);
    StagedProcess frame = StartStagedProcess(
        SiblingProgram(L"host_frame.exe") + L" -- " + SiblingProgram(L"host_frame.exe") + L" --linger 60000", 0);
    const DWORD grandchild = ChildOf(frame.id);
    ASSERT_NE(0u, grandchild);
    StagedProcess lingering;  // ended with the test
    lingering.process.Reset(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, grandchild));
    lingering.id = grandchild;
    std::vector<DWORD> expected = {grandchild, frame.id};
    expected.insert(expected.end(), own.begin(), own.end());
    EXPECT_EQ(mine + 2, BuildAncestorList(grandchild));
    EXPECT_EQ(expected, std::vector<DWORD>(State.AncestorList, State.AncestorList + State.AncestorCount));
}

TEST_F(Ancestry, AProcessWhoseParentHasEndedStandsAlone) {
    StagedProcess frame = StartStagedProcess(
        SiblingProgram(L"host_frame.exe") + L" --leave -- " + SiblingProgram(L"host_frame.exe") + L" --linger 60000",
        0);
    const DWORD orphan = ChildOf(frame.id);
    ASSERT_NE(0u, orphan);
    ASSERT_EQ(0, frame.Wait(15000));
    frame.End();  // its last handle: the process is gone from the snapshot
    StagedProcess remains;
    remains.process.Reset(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, orphan));
    remains.id = orphan;

    EXPECT_EQ(1, BuildAncestorList(orphan));
    ASSERT_EQ(1, State.AncestorCount);
    EXPECT_EQ(orphan, State.AncestorList[0]);
}

TEST_F(Ancestry, NoListForAnIdThatIsNotRunning) {
    BuildAncestorList(0);
    EXPECT_EQ(0, BuildAncestorList(0xFFFFFFF0));
    EXPECT_EQ(nullptr, State.AncestorList);
    EXPECT_EQ(0, State.AncestorCount);
}

TEST_F(Ancestry, CreationTimesAndSnapshots) {
    FILETIME time = {1, 1};
    EXPECT_EQ(1, GetProcessCreationTime(GetCurrentProcessId(), &time));
    EXPECT_NE(0u, time.dwHighDateTime);
    EXPECT_EQ(-1, GetProcessCreationTime(0, &time));
    EXPECT_EQ(-1, GetProcessCreationTime(GetCurrentProcessId(), nullptr));

    // An id that names no process: cannot be opened, and the time reads 0.
    time = FILETIME{1, 1};
    EXPECT_EQ(0, GetProcessCreationTime(0xFFFFFFF0, &time));
    EXPECT_EQ(0u, time.dwHighDateTime);
    EXPECT_EQ(0u, time.dwLowDateTime);

    // A process that has ended: its object may outlive it for a moment, so
    // either its time is read or, once it is gone, 0 with the time zeroed.
    StagedProcess ended = StartStagedProcess(SiblingProgram(L"ConEmuC.exe") + L" --linger 0", 0);
    const DWORD id = ended.id;
    ASSERT_EQ(0, ended.Wait(15000));
    ended.End();
    time = FILETIME{1, 1};
    const int result = GetProcessCreationTime(id, &time);
    EXPECT_TRUE(result == 0 || result == 1) << "GetProcessCreationTime gave " << result << ", wanted 0 or 1";
    if (result == 0) {
        EXPECT_EQ(0u, time.dwHighDateTime | time.dwLowDateTime);
    }

    EXPECT_EQ(0, CountSnapshotProcesses(nullptr));
    EXPECT_EQ(0, CountSnapshotProcesses(INVALID_HANDLE_VALUE));
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    EXPECT_GE(CountSnapshotProcesses(snapshot.Get()), 2);
}

// ---- Nothing left behind ----

TEST_F(OwnConsole, SearchesReleaseEveryHandleTheyTake) {
    // The probe itself sees a handle that is kept.
    HANDLE slot = NextHandleSlot();
    {
        const UniqueHandle kept(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        EXPECT_NE(slot, NextHandleSlot());
    }
    ASSERT_EQ(slot, NextHandleSlot());

    // Every search with something to find, so that each path opens what it opens.
    Attach(L"ConEmuC.exe", L"--linger 60000");
    Window(L"VirtualConsoleClass");
    Window(L"XTPMainFrame");
    Window(L"CASCADIA_HOSTING_WINDOW_CLASS");
    HWND pseudo = Window(L"PseudoConsoleWindow");
    StagedProcess ended = StartStagedProcess(SiblingProgram(L"ConEmuC.exe") + L" --linger 0", 0);
    const DWORD endedId = ended.id;
    ended.Wait(15000);
    ended.End();

    slot = NextHandleSlot();
    std::vector<wchar_t> path(MODULE_PATH_CHARS);
    for (int i = 0; i < 5; ++i) {
        BuildAncestorList(0);
        BuildAncestorList(endedId);
        FILETIME time;
        // Read or not (an ended process may still be open elsewhere): only
        // the handles the lookup takes matter here.
        (void)GetProcessCreationTime(endedId, &time);
        ConsoleIds();
        EXPECT_EQ(0, FindConEmuCPath(path.data()));
        EXPECT_NE(nullptr, FindConEmuWindow());
        EXPECT_NE(nullptr, FindTakeCommandWindow());
        EXPECT_NE(nullptr, FindWinTermWindowFor(pseudo));
        FindTerminalWindowFor(pseudo, nullptr);
        {
            PseudoConsoleDesktop desktop;
            ReadPseudoConsoleDesktop(pseudo, &desktop);
            EXPECT_NE(nullptr, WinTermWindowOn(desktop));
            TerminalWindowOn(desktop, nullptr);
        }
        FreeAncestorList();
        FindConsole2Window();
    }
    EXPECT_EQ(slot, NextHandleSlot());
}

}  // namespace

// ---- The readers at the system's edge, given what they cannot use ----

TEST(EdgeReaders, UnusableConEmuHwndTextsNameNoWindow) {
    for (const wchar_t* text : {L"", L"abc", L"12x", L"-5", L" 5", L"0x", L"99999999999", L"0"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(nullptr, ConEmuWindowFromText(text));
    }
    EXPECT_EQ(nullptr, ConEmuWindowFromText(nullptr));
}

TEST(EdgeReaders, NoConEmuCPathWithoutAnOutPlace) { EXPECT_EQ(-1, FindConEmuCPath(nullptr)); }

TEST(EdgeReaders, ANullBufferGivesOne) {
    EXPECT_EQ(1, _console2(nullptr));
    EXPECT_EQ(1, _winterm(nullptr));
    EXPECT_EQ(1, _conemu(nullptr));
    EXPECT_EQ(1, _tcmdtab(nullptr));
    EXPECT_EQ(1, _terminal(nullptr));
}
