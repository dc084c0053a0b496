/*
 * Temporary-file helpers. Files get their names from GetTempFileNameW. TakeLines reads a file and
 * then empties it. ScratchFile reopens a named file as delete-on-close and passes the duty of
 * deleting it from the name's owner to the handle. ReadAllText always starts from offset zero.
 */
#include "support/temp_file.h"

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A length above MAX_PATH means the buffer was too small, and 0 means the call failed. Both
    // give an empty folder.
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

UniqueTempFile MakeTempFile(const wchar_t* prefix) {
    wchar_t path[MAX_PATH];
    // Unique 0 lets Windows choose the number and create the empty file.
    if (GetTempFileNameW(TempFolder().c_str(), prefix, 0, path) == 0) return UniqueTempFile();
    return UniqueTempFile(path);
}

std::vector<std::string> TakeLines(const std::wstring& path) {
    std::vector<std::string> lines;
    // OPEN_ALWAYS creates a missing file, so a first call gives no lines. Write access is needed
    // for the truncation below.
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return lines;
    const std::string text = ReadAllText(file.Get());
    // Cuts after each "\n": for example, "a\nb" gives "a\n" and then "b".
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    // Truncating at offset 0 means the next call sees only what was written after this one.
    SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file.Get());
    return lines;
}

UniqueHandle ScratchFile(const std::string& content, Inheritance inheritance) {
    UniqueTempFile name = MakeTempFile(L"sky");
    if (!name) return UniqueHandle();
    // The third member decides whether child processes can inherit the handle.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, inheritance == INHERITED};
    // CREATE_ALWAYS reopens the empty file MakeTempFile made, now with FILE_FLAG_DELETE_ON_CLOSE.
    UniqueHandle file(CreateFileW(name.Get().c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) return file;  // the name's owner deletes the empty file
    // From here on the close of the file's last handle deletes it.
    static_cast<void>(name.Release());
    DWORD written = 0;
    WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    // Rewinds so that a reader or a child starts at the first byte of the content.
    SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
    return file;
}

std::string ReadAllText(HANDLE file) {
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) text.append(chunk, read);
    return text;
}
