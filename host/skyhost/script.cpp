#include "skyhost/script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

HostOptions Fail(HostOptions options, const std::wstring& error) {
    options.ok = false;
    options.error = error;
    return options;
}

bool IsDigits(const std::wstring& text, size_t from) {
    if (from >= text.size()) return false;
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}
}  // namespace

HostOptions ParseOptions(const std::vector<std::wstring>& arguments) {
    HostOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::wstring name = arguments[i], value;
        bool hasValue = false;
        if (name.compare(0, 2, L"--") != 0 || name == L"--") {
            if (name == L"--") {
                if (++i >= arguments.size()) break;
                name = arguments[i];
            }
            if (!options.pluginPath.empty()) return Fail(options, L"more than one plug-in given: " + name);
            options.pluginPath = name;
            continue;
        }
        size_t equals = name.find(L'=');
        if (equals != std::wstring::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const bool wantsValue = name == L"--version" || name == L"--batch";
        if (wantsValue && !hasValue) {
            if (i + 1 >= arguments.size()) return Fail(options, name + L" needs a value");
            value = arguments[++i];
            hasValue = true;
        }
        if (!wantsValue && hasValue) return Fail(options, name + L" takes no value");

        if (name == L"--version") {
            options.setVersion = true;
            options.version = value;
        } else if (name == L"--batch") {
            size_t colon = value.rfind(L':');
            if (colon == std::wstring::npos || colon == 0 ||
                !IsDigits(value, colon + 1 + (colon + 1 < value.size() && value[colon + 1] == L'-')))
                return Fail(options, L"--batch needs NAME:LINE with a line number, not \"" + value + L"\"");
            options.batch = true;
            options.batchName = value.substr(0, colon);
            options.batchLine = value.substr(colon + 1);
        } else if (name == L"--transient") {
            options.transient = true;
        } else if (name == L"--pipe") {
            options.pipe = true;
        } else if (name == L"--dismiss-boxes") {
            options.dismissBoxes = true;
        } else if (name == L"--echo") {
            options.echo = true;
        } else if (name == L"--help") {
            options.showHelp = true;
        } else {
            return Fail(options, L"unknown option " + name);
        }
    }
    if (options.pluginPath.empty() && !options.showHelp) return Fail(options, L"no plug-in given");
    return options;
}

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

bool ParseInteger(const std::wstring& text, int* value) {
    if (text.empty() || !IsDigits(text, text[0] == L'-' || text[0] == L'+' ? 1 : 0)) return false;
    errno = 0;
    long long number = wcstoll(text.c_str(), nullptr, 10);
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
    for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

int ImageWidth(const unsigned char* bytes, size_t size) {
    constexpr size_t PE_OFFSET_AT = 0x3c;
    constexpr unsigned MACHINE_I386 = 0x14c, MACHINE_AMD64 = 0x8664;
    if (!bytes || size < PE_OFFSET_AT + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    const size_t pe = ReadLittleEndian(bytes + PE_OFFSET_AT, 4);
    if (pe > size || size - pe < 6) return 0;
    if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0) return 0;
    const unsigned machine = ReadLittleEndian(bytes + pe + 4, 2);
    return machine == MACHINE_I386 ? 32 : machine == MACHINE_AMD64 ? 64 : 0;
}

std::wstring OtherWidthMessage(const std::wstring& path, int imageWidth) {
    const std::wstring width = std::to_wstring(imageWidth);
    return path + L" is a " + width + L"-bit DLL; use the " + width + L"-bit skyhost\r\n";
}
