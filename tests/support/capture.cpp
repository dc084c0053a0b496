/*
 * Keeps the host's output in two file-level strings while an OutputCapture is the output sink; the
 * text stays readable after the capture ends.
 */
#include "support/capture.h"

#include <windows.h>

#include "takecmd/hostkit.h"

namespace {
std::wstring CapturedOut;
std::wstring CapturedErr;

// Stream 2 appends to the error text; any other stream number goes to standard output.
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
