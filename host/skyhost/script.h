// How skyhost reads its command-line options and its input lines, as pure
// functions over text.
#pragma once

#include <string>
#include <vector>

struct HostOptions {
    bool ok = true;
    std::wstring error;  // why the options cannot be used, when !ok
    bool showHelp = false;
    bool showVersion = false;  // print skyhost's own version
    std::wstring pluginPath;
    bool setHostVersion = false;
    std::wstring hostVersion;  // what %_4ver expands to
    bool transient = false;
    bool pipe = false;
    bool batch = false;
    std::wstring batchName;
    std::wstring batchLine;
    bool dismissBoxes = false;
    bool echo = false;
    bool strict = false;    // a script error ends the run
    bool noPlugin = false;  // run the script with no plug-in loaded
};

// Reads the arguments after the program name. Options may come before or
// after the plug-in's path; "--name=value" and "--name value" are the same.
// "-h", "--help" and "/?" ask for the help; any other word that begins with
// "-", or with "/" and holds no further path separator or dot, is an option,
// and an unknown one is an error. "--" ends the options. "--no-plugin" runs
// the script without a plug-in and takes no plug-in path.
HostOptions ParseOptions(const std::vector<std::wstring>& arguments);

// One line of a script, from its bytes (the line end removed) to text.
// Scripts are UTF-8 (ASCII is UTF-8 too). A line that is not valid UTF-8
// or that holds a NUL character is not run: *error says why and where.
bool DecodeScriptLine(const std::string& bytes, std::wstring* text, std::wstring* error);

// Whether the first bytes of a script look like UTF-16 text: a UTF-16
// byte-order mark, or NUL bytes in every other place.
bool LooksLikeUtf16(const std::string& start);

// A line split into its first word and the rest (blanks after the word
// skipped, trailing blanks and line ends removed).
struct ScriptLine {
    std::wstring verb;
    std::wstring rest;
};
ScriptLine SplitLine(const std::wstring& line);

// The names of a plug-in's Functions list, in their order: the first word
// between each two commas, empty places skipped. Commands and variables ('_'
// first) alike.
std::vector<std::wstring> FunctionNames(const std::wstring& list);

// "NAME=VALUE" of the set command, split at the first '='; false when there
// is no '=' or no name before it. An empty value removes the variable.
bool ParseAssignment(const std::wstring& text, std::wstring* name, std::wstring* value);

// A whole text as a signed decimal 32-bit number.
bool ParseInteger(const std::wstring& text, int* value);

// "CLASS X Y W H [TITLE]" of the popup command.
struct PopupRequest {
    std::wstring kind;  // dialog, list, or a class name
    int x = 0, y = 0, width = 0, height = 0;
    std::wstring title;  // may be empty
};
bool ParsePopupRequest(const std::wstring& text, PopupRequest* request, std::wstring* error);

// "(l,t)-(r,b)"
std::wstring FormatRect(long left, long top, long right, long bottom);

// The width of a Windows image from its first bytes (the DOS header, then the
// PE header it points to): 32 for an x86 image, 64 for an x86-64 one, 0 when
// the bytes are not a PE image of either machine.
int ImageWidth(const unsigned char* bytes, size_t size);

// What skyhost says when LoadLibrary fails on an image of the other width.
std::wstring OtherWidthMessage(const std::wstring& path, int imageWidth);
