// A user's session in the stand-in host: skyhost.exe loads the real plug-in
// and runs the lines a user types.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/child_process.h"
#include "support/registry.h"
#include "frame/core/plugin.h"

namespace {

// Runs skyhost on the plug-in with the typed lines as its input; at most
// 30 seconds.
SkyhostRun RunSession(const std::string& lines) {
    // The path is quoted because the program folder can hold blanks; --echo and --dismiss-boxes
    // give the "> " echo of each line and the message box markers the transcript shows.
    return RunSkyhost(L"--dismiss-boxes --echo \"" + ProgramFolder() + PLUGIN_DLL_NAME + L"\"", lines, 30000);
}

// The help box and usage both show these lines, so they are written once.
const char* const HELP_LINES =
    "\t/C:\tcenter popup windows:  N A or W\n"
    "\t/D\trestore original plugin defaults\n"
    "\t/F:\treset focus when a dialog is closed:  N A or C\n"
    "\t/L:\tload plugin only if Console2 is detected:  Y or N  \n"
    "\t/R\trestore default options from the registry\n"
    "\t/S\tsave current options to the registry as default\n"
    "\nAny options may be combined except /D and /R.\n";

TEST(CommandInHost, AUserChangesAnOptionAndAsksForHelpAndUsage) {
    ScopedOptionsKeys keys;  // the load finds no stored options
    // Each line ends in \r\n; echo %? shows the last exit code, 0 after the accepted switch and 1
    // after the syntax error.
    SkyhostRun session = RunSession(
        "skylatch /c:w\r\n"
        "echo %?\r\n"
        "skylatch hello\r\n"
        "echo %?\r\n"
        "skylatch\r\n"
        "help skylatch\r\n"
        "usage skylatch\r\n"
        "quit\r\n");
    // Unfinished means the 30 seconds ran out; Describe tells what the session printed.
    ASSERT_TRUE(session.finished) << Describe(session);
    EXPECT_EQ(0u, session.end);
    const std::string options =
        "\r\nSkylatch plugin v1.4.2 options:\r\n"
        "\r\n   Center popup windows .................  /C : put beside Window"
        "\r\n   Reset focus after a dialog closes ....  /F : Console2 and WinTerm only"
        "\r\n   Load only in Console2 / WinTerm ......  /L : No\r\n";
    // The error for "hello" appears only on standard error, so the transcript shows the typed line
    // with nothing after it.
    EXPECT_EQ(std::string("Skylatch v1.4.2 loaded.\r\n") + "> skylatch /c:w\r\n" + options +
                  "> echo %?\r\n0\r\n"
                  "> skylatch hello\r\n"
                  "> echo %?\r\n1\r\n"
                  "> skylatch\r\n" +
                  options +
                  "> help skylatch\r\n"
                  "[message box \"Skylatch Plugin Help\"]\r\n"
                  "Display or change Skylatch options.\n\nSKYLATCH /C: /D /F: /L: /R /S\r\n\n" +
                  HELP_LINES +
                  "[dismissed with OK]\r\n"
                  "> usage skylatch\r\n"
                  "SKYLATCH /C: /D /F: /L: /R /S\r\n\n" +
                  HELP_LINES + "> quit\r\n",
              session.out);
    EXPECT_EQ("Skylatch plugin: Syntax error: \"HELLO\"\r\n", session.err);
}

}  // namespace
