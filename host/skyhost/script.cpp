/*
 * Turns skyhost's command-line arguments into HostOptions, checks and decodes script lines, splits
 * lines into words, parses the set and popup arguments and whole numbers, and reads a DLL's
 * machine type from its headers. None of these functions keeps state between calls. ParseOptions
 * hands each "--batch" value to ParseBatch, and DecodeScriptLine checks every byte sequence with
 * Utf8SequenceAt before MultiByteToWideChar converts the line. ParsePopupRequest and FunctionNames
 * both build on SplitLine, taking one word at a time.
 */
#include "skyhost/script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <windows.h>

namespace {
// Carriage return and line feed count as blanks, so SplitLine also drops a line end left on the
// text.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The options are taken by value, so everything parsed so far comes back together with the error.
HostOptions Fail(HostOptions options, const std::wstring& error) {
    options.ok = false;
    options.error = error;
    return options;
}

// Digits must fill the whole text from `from` to the end, and an empty tail is false. For example,
// IsDigits("-12", 1) is true, while IsDigits("-", 1) and IsDigits("1 2", 0) are false.
bool IsDigits(const std::wstring& text, size_t from) {
    if (from >= text.size()) return false;
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}
}  // namespace

namespace {
// "-x", "--x" and "/x" are options; "/" followed by a path ("/tmp/x.dll") is not.
bool IsOption(const std::wstring& word) {
    // Any word that starts with a dash counts as an option, even "-" alone, which then fails as an
    // unknown option.
    if (word.size() >= 1 && word[0] == L'-') return true;
    if (word.size() < 2 || word[0] != L'/') return false;
    // "/?" is an option, but "/tmp/x.dll" (a '/' at index 4) and "/c:" (a ':') are taken as paths.
    return word.find_first_of(L"/\\.:", 1) == std::wstring::npos;
}

// The --batch value NAME:LINE, split at the last colon; an error names the
// part that is wrong.
bool ParseBatch(const std::wstring& value, std::wstring* name, std::wstring* line, std::wstring* error) {
    const std::wstring quoted = L"\"" + value + L"\"";
    // Splitting at the last colon keeps a drive letter inside the name: "C:\b.btm:12" gives the
    // name "C:\b.btm" and the line "12".
    size_t colon = value.rfind(L':');
    if (colon == std::wstring::npos) {
        *error = L"--batch needs NAME:LINE; " + quoted + L" has no colon before a line number";
        return false;
    }
    if (colon == 0) {
        *error = L"--batch needs NAME:LINE; the batch file's NAME before the colon is empty in " + quoted;
        return false;
    }
    const std::wstring number = value.substr(colon + 1);
    if (number.empty()) {
        *error = L"--batch needs NAME:LINE; the LINE number after the last colon is empty in " + quoted;
        return false;
    }
    // One leading '-' is allowed, so "x:-3" is accepted, but "x:-" fails because nothing follows
    // the sign. The line stays as text and its range is not checked.
    if (!IsDigits(number, number[0] == L'-' ? 1 : 0)) {
        *error = L"--batch needs NAME:LINE; the LINE \"" + number + L"\" after the last colon is not a whole number";
        return false;
    }
    *name = value.substr(0, colon);
    *line = number;
    return true;
}
}  // namespace

HostOptions ParseOptions(const std::vector<std::wstring>& arguments) {
    HostOptions options;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::wstring name = arguments[i], value;
        // Only the first "--" ends the options; a later "--" falls through to the plug-in path
        // branch.
        if (!optionsEnded && name == L"--") {
            optionsEnded = true;
            continue;
        }
        // Every word that is not an option is taken as the plug-in path, and a second such word is
        // an error, so at most one path is kept.
        if (optionsEnded || !IsOption(name)) {
            if (!options.pluginPath.empty())
                return Fail(options,
                            L"more than one plug-in given: \"" + options.pluginPath + L"\" and \"" + name + L"\"");
            options.pluginPath = name;
            continue;
        }
        // The help words must match exactly; "--help=x" goes on to the '=' split and fails there
        // as an unknown "--help".
        if (name == L"-h" || name == L"/?" || name == L"--help") {
            options.showHelp = true;
            continue;
        }
        bool hasValue = false;
        size_t equals = name.find(L'=');
        // Only "--" options are split at '='. "--batch=a.btm:5" gives the name "--batch" and the
        // value "a.btm:5", while "-x=1" stays whole and is unknown.
        if (name.compare(0, 2, L"--") == 0 && equals != std::wstring::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        static const wchar_t* const FLAGS[] = {L"--version", L"--transient", L"--pipe",     L"--dismiss-boxes",
                                               L"--echo",    L"--strict",    L"--no-plugin"};
        const bool wantsValue = name == L"--host-version" || name == L"--batch";
        bool known = wantsValue;
        for (const wchar_t* flag : FLAGS) known = known || name == flag;
        if (!known) return Fail(options, L"unknown option " + name);
        if (wantsValue && !hasValue) {
            if (i + 1 >= arguments.size()) return Fail(options, name + L" needs a value");
            // The next argument is taken as the value even when it starts with a dash, so "--batch
            // -x" tries to parse "-x".
            value = arguments[++i];
            hasValue = true;
        }
        // A flag given any '=' fails, even "--echo=" with an empty value, because hasValue is
        // already set.
        if (!wantsValue && hasValue) return Fail(options, name + L" takes no value");

        if (name == L"--host-version") {
            options.setHostVersion = true;
            options.hostVersion = value;
        } else if (name == L"--batch") {
            std::wstring error;
            // A repeated --batch overwrites the earlier name and line; repeated flags just set the
            // same field again.
            if (!ParseBatch(value, &options.batchName, &options.batchLine, &error)) return Fail(options, error);
            options.batch = true;
        } else if (name == L"--version") {
            options.showVersion = true;
        } else if (name == L"--transient") {
            options.transient = true;
        } else if (name == L"--pipe") {
            options.pipe = true;
        } else if (name == L"--dismiss-boxes") {
            options.dismissBoxes = true;
        } else if (name == L"--echo") {
            options.echo = true;
        } else if (name == L"--strict") {
            options.strict = true;
        } else if (name == L"--no-plugin") {
            options.noPlugin = true;
        }
    }
    // These checks run after the loop, so the order of the arguments does not matter; help or
    // version alone needs no plug-in.
    if (options.noPlugin && !options.pluginPath.empty())
        return Fail(options, L"--no-plugin takes no plug-in, but \"" + options.pluginPath + L"\" was given");
    if (options.pluginPath.empty() && !options.noPlugin && !options.showHelp && !options.showVersion)
        return Fail(options, L"no plug-in given");
    return options;
}

namespace {
// Only the low byte is formatted, which is enough for the byte it is given: 0xC0 gives "0xC0".
std::wstring Hex(unsigned value) {
    const wchar_t* digits = L"0123456789ABCDEF";
    return std::wstring(L"0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

// The length of the UTF-8 sequence at bytes[at], or 0 when it is not a
// valid one (overlong forms, surrogates and values past U+10FFFF included).
size_t Utf8SequenceAt(const std::string& bytes, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return 1;
    // Lead bytes 0x80 to 0xC1 (continuation bytes and the overlong two-byte leads) and 0xF5 to
    // 0xFF get length 0.
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // A sequence cut short by the end of the line is invalid.
    if (!length || at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80) return 0;
    // Some invalid values pass the continuation-byte test, so only the second byte is checked for
    // them. E0 80 80 would encode U+0000 in three bytes, and ED A0 80 would encode U+D800.
    const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
    if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
    if (lead == 0xED && second >= 0xA0) return 0;  // a surrogate
    if (lead == 0xF0 && second < 0x90) return 0;   // overlong
    if (lead == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
    return length;
}
}  // namespace

bool DecodeScriptLine(const std::string& bytes, std::wstring* text, std::wstring* error) {
    text->clear();
    for (size_t at = 0; at < bytes.size();) {
        // A NUL is tested before the UTF-8 check, because as a single ASCII byte it would
        // otherwise pass. Columns count bytes, not characters.
        if (bytes[at] == '\0') {
            *error = L"a NUL character at column " + std::to_wstring(at + 1) +
                     L"; a script holds text only (UTF-16 scripts must be saved as UTF-8 or ANSI)";
            return false;
        }
        size_t length = Utf8SequenceAt(bytes, at);
        if (!length) {
            *error = L"not valid UTF-8: byte " + Hex(static_cast<unsigned char>(bytes[at])) + L" at column " +
                     std::to_wstring(at + 1) + L"; save the script as UTF-8";
            return false;
        }
        at += length;
    }
    // An empty line returns before conversion, since MultiByteToWideChar fails when given zero
    // input bytes.
    if (bytes.empty()) return true;
    // The first call returns the length in UTF-16 units (a character past U+FFFF takes two), and
    // the second call fills the string sized to it.
    int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text->assign(size, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), &(*text)[0], size);
    return true;
}

bool LooksLikeUtf16(const std::string& start) {
    if (start.size() >= 2 && ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF')))
        return true;
    // ASCII text in UTF-16: a NUL in every other byte of the first four.
    if (start.size() < 4) return false;
    // "A\0B\0" matches the little-endian form and "\0A\0B" the big-endian one; requiring the other
    // two bytes to be nonzero keeps four NULs from matching.
    return (start[1] == '\0' && start[3] == '\0' && start[0] && start[2]) ||
           (start[0] == '\0' && start[2] == '\0' && start[1] && start[3]);
}

// "  echo   hi  there \r\n" gives the verb "echo" and the rest "hi  there"; blanks inside the rest
// are kept.
ScriptLine SplitLine(const std::wstring& line) {
    size_t first = 0, last = line.size();
    while (first < last && IsBlank(line[first])) ++first;
    while (last > first && IsBlank(line[last - 1])) --last;
    size_t verbEnd = first;
    while (verbEnd < last && !IsBlank(line[verbEnd])) ++verbEnd;
    size_t restStart = verbEnd;
    while (restStart < last && IsBlank(line[restStart])) ++restStart;
    return {line.substr(first, verbEnd - first), line.substr(restStart, last - restStart)};
}

// " a , ,_b c," gives "a" and "_b": only the first word of each piece is kept, and the empty
// pieces are dropped. Because the loop runs while start <= size, the piece after the last comma is
// read too; it is empty here, so an empty list yields no names.
std::vector<std::wstring> FunctionNames(const std::wstring& list) {
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        std::wstring name = SplitLine(list.substr(start, comma - start)).verb;
        start = comma + 1;
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Only the first '=' splits, so "A=b=c" gives the value "b=c". The name is not trimmed: "A =1"
// names "A ".
bool ParseAssignment(const std::wstring& text, std::wstring* name, std::wstring* value) {
    const size_t equals = text.find(L'=');
    if (equals == std::wstring::npos || equals == 0) return false;
    *name = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

bool ParseInteger(const std::wstring& text, int* value) {
    // The digit check runs first because wcstoll would skip leading blanks and stop at the first
    // non-digit, accepting " 12" or "12x".
    if (text.empty() || !IsDigits(text, text[0] == L'-' || text[0] == L'+' ? 1 : 0)) return false;
    errno = 0;
    long long number = wcstoll(text.c_str(), nullptr, 10);
    // errno is cleared beforehand because wcstoll sets it only on failure. "2147483648" fits a
    // long long but is above INT_MAX, so it is rejected.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

bool ParsePopupRequest(const std::wstring& text, PopupRequest* request, std::wstring* error) {
    ScriptLine kind = SplitLine(text);
    if (kind.verb.empty()) {
        *error = L"popup needs CLASS X Y W H [TITLE]";
        return false;
    }
    request->kind = kind.verb;
    std::wstring rest = kind.rest;
    // Each field takes the next word. A missing word leaves an empty verb, which ParseInteger
    // rejects, so the error quotes "". X and Y may be negative.
    int* fields[] = {&request->x, &request->y, &request->width, &request->height};
    for (int* field : fields) {
        ScriptLine number = SplitLine(rest);
        if (!ParseInteger(number.verb, field)) {
            *error = L"popup needs CLASS X Y W H [TITLE]; \"" + number.verb + L"\" is not a whole number";
            return false;
        }
        rest = number.rest;
    }
    if (request->width <= 0 || request->height <= 0) {
        *error = L"popup needs a width and a height above 0";
        return false;
    }
    // The title is whatever follows H, with its inner blanks kept: "list 10 20 300 200 Recent
    // folders" gives the title "Recent folders".
    request->title = rest;
    return true;
}

std::wstring FormatRect(long left, long top, long right, long bottom) {
    return L"(" + std::to_wstring(left) + L"," + std::to_wstring(top) + L")-(" + std::to_wstring(right) + L"," +
           std::to_wstring(bottom) + L")";
}

namespace {

unsigned ReadLittleEndian(const unsigned char* bytes, size_t count) {
    unsigned value = 0;
    // bytes[count-1] is the most significant byte, so {0x4C, 0x01} read as two bytes gives 0x14C.
    for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

int ImageWidth(const unsigned char* bytes, size_t size) {
    constexpr size_t PE_OFFSET_AT = 0x3c;
    constexpr unsigned MACHINE_I386 = 0x14c, MACHINE_AMD64 = 0x8664;
    // The PE header's offset is a 4-byte field at 0x3C, so at least 0x40 bytes are needed.
    if (!bytes || size < PE_OFFSET_AT + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    const size_t pe = ReadLittleEndian(bytes + PE_OFFSET_AT, 4);
    // pe > size is tested first so the subtraction cannot wrap. Six bytes must remain: the 4-byte
    // "PE\0\0" signature and the 2-byte machine field.
    if (pe > size || size - pe < 6) return 0;
    if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0) return 0;
    const unsigned machine = ReadLittleEndian(bytes + pe + 4, 2);
    return machine == MACHINE_I386 ? 32 : machine == MACHINE_AMD64 ? 64 : 0;
}

std::wstring OtherWidthMessage(const std::wstring& path, int imageWidth) {
    const std::wstring width = std::to_wstring(imageWidth);
    // The message already ends with a line end, ready for output.
    return path + L" is a " + width + L"-bit DLL; use the " + width + L"-bit skyhost\r\n";
}
