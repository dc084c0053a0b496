#include "support/capture.h"

#include <windows.h>

#include "takecmd/hostkit.h"

namespace {
std::wstring CapturedOut;
std::wstring CapturedErr;

void __cdecl Collect(int stream, LPCWSTR text) { (stream == 2 ? CapturedErr : CapturedOut) += text; }
}  // namespace

OutputCapture::OutputCapture() {
    Clear();
    HostSetOutputSink(Collect);
}

OutputCapture::~OutputCapture() { HostSetOutputSink(nullptr); }

const std::wstring& OutputCapture::Out() const { return CapturedOut; }
const std::wstring& OutputCapture::Err() const { return CapturedErr; }

void OutputCapture::Clear() {
    CapturedOut.clear();
    CapturedErr.clear();
}

std::string Narrow(const std::wstring& text) {
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}
