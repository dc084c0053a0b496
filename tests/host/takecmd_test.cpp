// The stand-in TakeCmd.dll: expansion rules and buffer limits, output
// formatting, running a program with Command, and GetParentPID.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "frame/base/host_api.h"
#include "support/capture.h"
#include "support/child_process.h"
#include "support/temp_file.h"
#include "takecmd/command_line.h"
#include "takecmd/expand.h"
#include "takecmd/hostkit.h"
#include "frame/pure/unique.h"

namespace {

std::wstring ChildPath() { return ProgramFolder() + L"host_child.exe"; }

// Expands text in a buffer of the given size through ExpandVariables.
std::wstring Expand(const std::wstring& text) {
    std::vector<wchar_t> buffer(EXPAND_VARIABLES_CHARS, L'\0');
    wcsncpy(buffer.data(), text.c_str(), buffer.size() - 1);
    ExpandVariables(buffer.data(), 1);
    return buffer.data();
}

// ---- The expansion rules over plain data ----

bool FakeLookup(const std::wstring& name, std::wstring* value) {
    static const struct {
        const wchar_t* name;
        const wchar_t* value;
    } table[] = {{L"a", L"A"},       {L"_4ver", L"30.00"}, {L"?", L"7"},     {L"_?", L"8"},
                 {L"self", L"%a%%"}, {L"x y", L"spaced"},  {L"$", L"dollar"}};
    for (const auto& entry : table) {
        if (SameName(entry.name, name)) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

TEST(ExpandText, FormsOfReference) {
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"plain text", L"plain text"},
        {L"%a", L"A"},
        {L"%A.", L"A."},         // names ignore case and end at a non-name character
        {L"%ab", L""},           // the name runs on: "ab" is unknown
        {L"%[a]b", L"Ab"},       // the bracket form ends the name
        {L"%[x y]", L"spaced"},  // and may hold any character but ']'
        {L"%[unknown]x", L"x"},  // unknown names give nothing
        {L"%[]x", L"x"},
        {L"%[a", L"%[a"},    // no closing bracket: left as it is
        {L"%%a", L"%a"},     // %% is one percent sign
        {L"100%", L"100%"},  // a lone '%' stays
        {L"% a", L"% a"},
        {L"%?", L"7"},
        {L"%_?.", L"8."},
        {L"%$", L"dollar"},
        {L"%_4VER%a", L"30.00A"},
        {L"%self", L"%a%%"},  // values are not expanded again
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        bool cut = true;
        EXPECT_EQ(ExpandText(c.text, 100, FakeLookup, &cut), c.expected);
        EXPECT_FALSE(cut);
    }
}

TEST(ExpandText, CutsToCapacity) {
    bool cut = false;
    EXPECT_EQ(ExpandText(L"%_4ver", 6, FakeLookup, &cut), L"30.00");  // exactly fits
    EXPECT_FALSE(cut);
    EXPECT_EQ(ExpandText(L"%_4ver", 5, FakeLookup, &cut), L"30.0");
    EXPECT_TRUE(cut);
    EXPECT_EQ(ExpandText(L"abc%[unknown]", 4, FakeLookup, &cut), L"abc");  // nothing more to write
    EXPECT_FALSE(cut);
    EXPECT_EQ(ExpandText(L"abc", 0, FakeLookup, &cut), L"");
    EXPECT_TRUE(cut);
}

// ---- ExpandVariables and the host's variables ----

TEST(ExpandVariables, FreshHostReportsItsFacts) {
    EXPECT_EQ(Expand(L"%_4ver"), L"30.00");
    EXPECT_EQ(Expand(L"%[_transient]%[_pipe]%[noloadmsg]"), L"00");
    EXPECT_EQ(Expand(L"%_batch|%_batchname|%_batchline"), L"0||-1");
}

int __stdcall CountingVariable(LPWSTR buffer) {
    static int calls = 0;
    wsprintfW(buffer, L"0x%08x", ++calls);
    return 0;
}

TEST(ExpandVariables, HostPluginAndEnvironmentVariables) {
    HostSetVariable(L"_4ver", L"8");
    EXPECT_EQ(Expand(L"%_4VER"), L"8");
    HostSetVariable(L"_4ver", L"30.00");

    SetEnvironmentVariableW(L"SkyhostTestValue", L"from environment");
    EXPECT_EQ(Expand(L"[%skyhosttestvalue]"), L"[from environment]");
    SetEnvironmentVariableW(L"SkyhostTestValue", nullptr);
    EXPECT_EQ(Expand(L"[%skyhosttestvalue]"), L"[]");

    // A host variable hides an environment variable of the same name.
    SetEnvironmentVariableW(L"_pipe", L"9");
    EXPECT_EQ(Expand(L"%_pipe"), L"0");
    SetEnvironmentVariableW(L"_pipe", nullptr);

    // A plug-in variable is asked at each expansion, and hides a host variable.
    HostRegisterVariable(L"_Sky", CountingVariable);
    EXPECT_EQ(Expand(L"%_sky %[_SKY]"), L"0x00000001 0x00000002");
    HostSetVariable(L"_sky", L"host");
    EXPECT_EQ(Expand(L"%_sky"), L"0x00000003");
    HostRegisterVariable(L"_sky", nullptr);
    EXPECT_EQ(Expand(L"%_sky"), L"host");
    HostSetVariable(L"_sky", nullptr);
    EXPECT_EQ(Expand(L"[%_sky]"), L"[]");
}

// A plug-in variable may fill its whole 8192-character buffer, with or
// without a terminator; the host never writes past the caller's buffer.
int __stdcall LongVariable(LPWSTR buffer) {
    wmemset(buffer, L'x', 8191);
    buffer[8191] = L'\0';
    return 0;
}

int __stdcall UnterminatedVariable(LPWSTR buffer) {
    wmemset(buffer, L'y', PLUGIN_VARIABLE_CHARS);
    return 0;
}

TEST(ExpandVariables, NeverWritesPastTheBuffer) {
    const wchar_t CANARY = L'#';
    HostRegisterVariable(L"_long", LongVariable);
    HostRegisterVariable(L"_unterminated", UnterminatedVariable);

    // ExpandVariables: cut to the 1024 characters of the plug-in's smallest buffer.
    std::vector<wchar_t> small(EXPAND_VARIABLES_CHARS + 16, CANARY);
    wcscpy(small.data(), L"%_long");
    EXPECT_EQ(ExpandVariables(small.data(), 1), 1);
    EXPECT_EQ(wcslen(small.data()), static_cast<size_t>(EXPAND_VARIABLES_CHARS - 1));
    for (size_t i = EXPAND_VARIABLES_CHARS; i < small.size(); ++i) ASSERT_EQ(small[i], CANARY) << i;

    // With the size given: an 8191-character value fits an 8192 buffer ...
    std::vector<wchar_t> large(8192 + 16, CANARY);
    wcscpy(large.data(), L"%_long");
    EXPECT_EQ(HostExpandVariables(large.data(), 8192), 0);
    EXPECT_EQ(std::wstring(large.data()), std::wstring(8191, L'x'));
    // ... one more character does not, nor does a value without a terminator.
    wcscpy(large.data(), L"a%_long");
    EXPECT_EQ(HostExpandVariables(large.data(), 8192), 1);
    EXPECT_EQ(std::wstring(large.data()), L"a" + std::wstring(8190, L'x'));
    wcscpy(large.data(), L"%_unterminated");
    EXPECT_EQ(HostExpandVariables(large.data(), 8192), 0);
    EXPECT_EQ(std::wstring(large.data()), std::wstring(8191, L'y'));
    for (size_t i = 8192; i < large.size(); ++i) ASSERT_EQ(large[i], CANARY) << i;

    EXPECT_EQ(HostExpandVariables(nullptr, 8192), -1);
    EXPECT_EQ(HostExpandVariables(large.data(), 0), -1);
    HostRegisterVariable(L"_long", nullptr);
    HostRegisterVariable(L"_unterminated", nullptr);
}

// ---- Output ----

TEST(Output, FormatsWithTheMicrosoftWideConventions) {
    OutputCapture capture;
    Printf(L"%s v%d.%d.%d loaded.\r\n", L"Skyl\u00e4tch", 1, 4, 2);
    EXPECT_EQ(capture.Out(), L"Skyl\u00e4tch v1.4.2 loaded.\r\n");  // "%s" took wide text

    capture.Clear();
    std::wstring longText(20000, L'z');
    EXPECT_EQ(Printf(L"<%s>", longText.c_str()), 20002);
    EXPECT_EQ(capture.Out(), L"<" + longText + L">");  // no fixed-size cut

    capture.Clear();
    QPuts(L"100% %s\r\n");
    EXPECT_EQ(capture.Out(), L"100% %s\r\n");  // written unchanged

    capture.Clear();
    Qprintf(GetStdHandle(STD_ERROR_HANDLE), L"%s plugin: %u", L"Skylatch", 4000000000u);
    EXPECT_EQ(capture.Err(), L"Skylatch plugin: 4000000000");
    EXPECT_EQ(capture.Out(), L"");
}

// Without a sink, text reaches a file or pipe as UTF-8, byte for byte.
TEST(Output, WritesUtf8ToAFileHandle) {
    const UniqueHandle fileOwner = ScratchFile("", NOT_INHERITED);
    ASSERT_TRUE(fileOwner) << "cannot make a scratch file (error " << GetLastError() << ")";
    const HANDLE file = fileOwner.Get();
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    Printf(L"a\u00fc\r\n%s", L"\u20ac");
    QPuts(L"\n");
    SetStdHandle(STD_OUTPUT_HANDLE, saved);

    EXPECT_EQ(ReadAllText(file), "a\xc3\xbc\r\n\xe2\x82\xac\n");
}

// ---- Command ----

TEST(ParseCommandLine, ReadsProgramArgumentsAndRedirection) {
    const struct {
        const wchar_t* line;
        const wchar_t* program;
        const wchar_t* arguments;
        bool toNul;
    } cases[] = {
        {L"\"C:\\Program Files\\ConEmu\\ConEmuC.exe\" /GUIMACRO IsConEmu > nul:",
         L"C:\\Program Files\\ConEmu\\ConEmuC.exe", L"/GUIMACRO IsConEmu", true},
        {L"  prog.exe a b  ", L"prog.exe", L"a b", false},
        {L"prog>nul", L"prog", L"", true},
        {L"prog x > NUL", L"prog", L"x", true},
        {L"prog x >>nul: ", L"prog", L"x", true},
        {L"prog x 1>nul", L"prog", L"x", true},
        {L"prog \"a > b | c\"", L"prog", L"\"a > b | c\"", false},  // quoted text is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.line));
        ParsedCommand parsed = ParseCommandLine(c.line);
        ASSERT_TRUE(parsed.ok) << Narrow(parsed.error);
        EXPECT_EQ(parsed.program, c.program);
        EXPECT_EQ(parsed.arguments, c.arguments);
        EXPECT_EQ(parsed.outputToNul, c.toNul);
    }
    EXPECT_EQ(BuildProcessCommandLine(ParseCommandLine(cases[0].line)),
              L"\"C:\\Program Files\\ConEmu\\ConEmuC.exe\" /GUIMACRO IsConEmu");
}

TEST(ParseCommandLine, RefusesWhatNeedsAShell) {
    const wchar_t* refused[] = {
        nullptr,        L"",
        L"   ",         L"\"unclosed",
        L"\"prog\"x",   L"prog \"unclosed",
        L"\"\" x",      L"prog > out",
        L"prog 2>nul",  L"prog < in",
        L"prog | more", L"prog & other",
        L"prog && x",   L"prog > nul: | x",
        L"prog x1>nul",  // is the 1 a handle number or part of the text? refused as unclear
    };
    for (const wchar_t* line : refused) {
        SCOPED_TRACE(line ? Narrow(line) : "(null)");
        EXPECT_FALSE(ParseCommandLine(line).ok);
    }
}

// Runs a command line through the host with standard output going to a
// temporary file; returns Command's result and what reached the file.
int RunWithOutputFile(const std::wstring& line, std::string* output) {
    const UniqueHandle fileOwner = ScratchFile("", NOT_INHERITED);
    if (!fileOwner) return -12345;
    const HANDLE file = fileOwner.Get();
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    int result = Command(writable.data(), 0);
    SetStdHandle(STD_OUTPUT_HANDLE, saved);

    *output = ReadAllText(file);
    return result;
}

TEST(Command, ReturnsTheProgramsExitCode) {
    OutputCapture capture;  // keeps the host's own error lines out of the log
    const std::wstring child = L"\"" + ChildPath() + L"\"";
    std::string output;
    EXPECT_EQ(RunWithOutputFile(child + L" 0 hello", &output), 0);
    EXPECT_EQ(output, "hello");
    EXPECT_EQ(Expand(L"%? %_?"), L"0 0");

    EXPECT_EQ(RunWithOutputFile(child + L" 3", &output), 3);
    EXPECT_EQ(Expand(L"%? %_?"), L"3 3");

    // Standard output to the null device: the program runs, nothing arrives.
    EXPECT_EQ(RunWithOutputFile(child + L" 0 hidden > nul:", &output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(RunWithOutputFile(child + L" 4 hidden >NUL", &output), 4);
    EXPECT_EQ(output, "");
    EXPECT_EQ(capture.Err(), L"");
}

TEST(Command, FailsWhenNothingCanRun) {
    OutputCapture capture;
    std::string output;
    const std::wstring missing = L"\"" + ProgramFolder() + L"no_such_program.exe\" 0";
    int result = RunWithOutputFile(missing, &output);
    EXPECT_NE(result, 0);
    EXPECT_EQ(Expand(L"%?"), std::to_wstring(result));
    EXPECT_NE(capture.Err().find(L"no_such_program.exe"), std::wstring::npos) << Narrow(capture.Err());

    // A pipe would need a shell: refused, and the program does not run.
    capture.Clear();
    EXPECT_EQ(RunWithOutputFile(L"\"" + ChildPath() + L"\" 0 piped | more", &output), 1);
    EXPECT_EQ(output, "");
    EXPECT_NE(capture.Err().find(L"need a shell"), std::wstring::npos) << Narrow(capture.Err());
    EXPECT_EQ(Expand(L"%_?"), L"1");
}

// ---- GetParentPID ----

TEST(GetParentPID, FindsTheParentOfAChild) {
    std::wstring line = L"\"" + ChildPath() + L"\" 0";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                               &process));
    EXPECT_EQ(GetParentPID(static_cast<int>(process.dwProcessId)), static_cast<int>(GetCurrentProcessId()));
    const UniqueHandle child(process.hProcess), childThread(process.hThread);
    TerminateProcess(child.Get(), 0);
    WaitForSingleObject(child.Get(), 10000);

    EXPECT_NE(GetParentPID(static_cast<int>(GetCurrentProcessId())), -1);
    EXPECT_EQ(GetParentPID(3), -1);  // process ids are multiples of four
}

}  // namespace
