/*
 * Splits a command line into a program name, its arguments and whether standard output goes to the
 * null device, and rebuilds the line a process is started with. ParseCommandLine reads the text
 * once, in order: leading blanks, a quoted or bare program name, then the arguments. In the
 * arguments, each '>' outside quotes is checked and removed, and every other shell character is
 * refused. BuildProcessCommandLine puts the program back in quotes ahead of the trimmed arguments.
 */
#include "takecmd/command_line.h"

#include "takecmd/expand.h"

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Blanks here are space, tab, CR and LF; a text of blanks only gives an empty string.
std::wstring Trim(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

ParsedCommand Fail(const wchar_t* why) {
    ParsedCommand result;
    result.error = why;
    return result;
}

// The null device as a redirection target: "nul" or "nul:", any case.
bool IsNulTarget(const std::wstring& target) { return SameName(target, L"nul") || SameName(target, L"nul:"); }
}  // namespace

ParsedCommand ParseCommandLine(const wchar_t* line) {
    if (!line) return Fail(L"no command line");
    size_t i = 0;
    while (IsBlank(line[i])) ++i;
    if (!line[i]) return Fail(L"nothing to run");

    ParsedCommand result;
    if (line[i] == L'"') {
        size_t close = i + 1;
        while (line[close] && line[close] != L'"') ++close;
        if (!line[close]) return Fail(L"unclosed quotation mark in the program name");
        result.program.assign(line + i + 1, close - (i + 1));
        i = close + 1;
        // After the closing quote only a blank, a '>' or the end may follow, so "\"a b\"c" is
        // refused rather than read as one name.
        if (line[i] && !IsBlank(line[i]) && line[i] != L'>') return Fail(L"text runs on after the quoted program name");
    } else {
        size_t end = i;
        // A bare name stops at a blank or any of > < | & ", so "prog>nul" gives the program "prog"
        // and leaves ">nul" for the argument loop.
        while (line[end] && !IsBlank(line[end]) && line[end] != L'>' && line[end] != L'<' && line[end] != L'|' &&
               line[end] != L'&' && line[end] != L'"')
            ++end;
        result.program.assign(line + i, end - i);
        i = end;
    }
    if (result.program.empty()) return Fail(L"no program name");

    std::wstring arguments;
    bool quoted = false;
    while (line[i]) {
        const wchar_t c = line[i];
        // Quotation marks are kept in the arguments, and between them > < | & are plain text.
        if (c == L'"') quoted = !quoted;
        if (quoted || (c != L'>' && c != L'<' && c != L'|' && c != L'&')) {
            arguments += c;
            ++i;
            continue;
        }
        if (c != L'>') return Fail(L"pipes, input redirection and command separators need a shell");
        // "1>" is the same as ">"; other handle numbers are not supported.
        if (!arguments.empty() && arguments.back() == L'1' &&
            (arguments.size() == 1 || IsBlank(arguments[arguments.size() - 2])))
            arguments.pop_back();
        else if (!arguments.empty() && iswdigit(arguments.back()))
            return Fail(L"only standard output can be redirected, and only to nul");
        ++i;
        // ">>" is taken like ">", since appending to the null device is the same as writing to it.
        if (line[i] == L'>') ++i;
        while (IsBlank(line[i])) ++i;
        size_t end = i;
        // The target ends at a blank or a shell character, so in "> nul: more" the word "more"
        // stays in the arguments.
        while (line[end] && !IsBlank(line[end]) && line[end] != L'>' && line[end] != L'<' && line[end] != L'|' &&
               line[end] != L'&')
            ++end;
        if (!IsNulTarget(std::wstring(line + i, end - i)))
            return Fail(L"only standard output can be redirected, and only to nul");
        result.outputToNul = true;
        i = end;
    }
    if (quoted) return Fail(L"unclosed quotation mark in the arguments");
    result.arguments = Trim(arguments);
    result.ok = true;
    return result;
}

std::wstring BuildProcessCommandLine(const ParsedCommand& command) {
    // The program is always quoted so a path with blanks stays one word; the arguments pass on as
    // they were written.
    std::wstring line = L"\"" + command.program + L"\"";
    if (!command.arguments.empty()) line += L" " + command.arguments;
    return line;
}
