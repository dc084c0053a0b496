// The screenshot command: the whole virtual screen through GDI, as a PNG file.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/pure/unique.h"
#include "skyhost/edge.h"
#include "skyhost/png.h"
#include "skyhost/script.h"
#include "takecmd/system_message.h"

namespace {
// Copies the virtual screen into a top-down 32-bit image.
bool Capture(std::vector<uint8_t>* pixels, int* width, int* height, int* left, int* top) {
    *left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    *top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    *width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    *height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // The virtual screen's origin can be negative (a monitor left of or above the primary one);
    // only an empty size fails here.
    if (*width <= 0 || *height <= 0) return false;

    const HDC screen = GetDC(nullptr);
    if (!screen) return false;
    const auto releaseScreen = MakeScopeExit([screen] { ReleaseDC(nullptr, screen); });
    // The scope guards run in reverse order: the bitmap is deselected, then deleted, then the
    // memory DC goes, and the screen DC is released last.
    const UniqueMemoryDc memory(CreateCompatibleDC(screen));
    if (!memory) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = *width;
    info.bmiHeader.biHeight = -*height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    // With 32 bits per pixel each row is already DWORD-aligned, so the stride is exactly width * 4
    // with no padding; the copy below and EncodePng both rely on that.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueGdiObject bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return false;
    // The bitmap is selected out again before it is deleted.
    const HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
    const auto deselect = MakeScopeExit([&] { SelectObject(memory.Get(), previous); });
    // CAPTUREBLT asks GDI to include layered windows in the copy.
    if (!BitBlt(memory.Get(), 0, 0, *width, *height, screen, *left, *top, SRCCOPY | CAPTUREBLT)) return false;
    // GDI may batch its drawing, so it is flushed before the DIB's bits are read through the raw
    // pointer.
    GdiFlush();
    const uint8_t* start = static_cast<const uint8_t*>(bits);
    // A 1920x1080 screen gives 1920 * 1080 * 4 = 8,294,400 bytes.
    pixels->assign(start, start + static_cast<size_t>(*width) * *height * 4);
    return true;
}

bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& data) {
    UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    bool ok = WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
              written == data.size();
    // A failed write-back shows here rather than lost at the close.
    ok = FlushFileBuffers(file.Get()) && ok;
    // Closing the handle may change the last error, so the error is saved and restored for the
    // caller's message.
    const DWORD error = GetLastError();
    file.Reset();
    SetLastError(error);
    if (!ok) {
        const DWORD why = GetLastError();
        // DeleteFileW removes the partial file, and the write's error is put back afterwards so
        // the message reports the write and not the delete.
        DeleteFileW(path.c_str());
        SetLastError(why);
    }
    return ok;
}
}  // namespace

bool TakeScreenshot(const std::wstring& path) {
    if (path.empty()) {
        ScriptErr(L"screenshot needs a file name\r\n");
        return false;
    }
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, left = 0, top = 0;
    if (!Capture(&pixels, &width, &height, &left, &top)) {
        ScriptErr(L"screenshot: cannot capture the screen\r\n");
        return false;
    }
    std::vector<uint8_t> png = EncodePng(width, height, pixels.data(), static_cast<size_t>(width) * 4);
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    // GetFullPathNameW returns the size it needs when the buffer is too small, so a length that is
    // zero or too large falls back to the path as given.
    std::wstring target = length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
    if (png.empty()) {
        ScriptErr(L"screenshot: cannot compress the image\r\n");
        return false;
    }
    if (!WriteWholeFile(target, png)) {
        ScriptErr(L"screenshot: cannot write " + target + L": " + SystemMessage(GetLastError(), target) + L"\r\n");
        return false;
    }
    Out(L"screenshot " + target + L": " + std::to_wstring(width) + L"x" + std::to_wstring(height) + L" at " +
        FormatRect(left, top, left + width, top + height) + L"\r\n");
    return true;
}
