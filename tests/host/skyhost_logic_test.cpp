// skyhost's pure parts: options, input lines, popup requests, the width of a
// plug-in image and the PNG writer.
#include <gtest/gtest.h>
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "skyhost/png.h"
#include "skyhost/script.h"
#include "takecmd/system_message.h"
#include "takecmd/utf8.h"

namespace {

// The options come in any order before the plug-in path, and each flag sets only its own field.
// The batch value keeps the drive's colon in the name because the split is made at the last colon.
TEST(ParseOptions, ReadsEveryOption) {
    HostOptions options =
        ParseOptions({L"--host-version", L"8", L"--transient", L"--pipe", L"--batch", L"C:\\jobs\\nightly.btm:12",
                      L"--dismiss-boxes", L"--echo", L"--strict", L"plug.dll"});
    ASSERT_TRUE(options.ok) << Narrow(options.error);
    EXPECT_TRUE(options.setHostVersion);
    EXPECT_EQ(options.hostVersion, L"8");
    EXPECT_TRUE(options.transient);
    EXPECT_TRUE(options.pipe);
    EXPECT_TRUE(options.batch);
    EXPECT_EQ(options.batchName, L"C:\\jobs\\nightly.btm");  // split at the last colon
    EXPECT_EQ(options.batchLine, L"12");
    EXPECT_TRUE(options.dismissBoxes);
    EXPECT_TRUE(options.echo);
    EXPECT_TRUE(options.strict);
    EXPECT_FALSE(options.showVersion);
    EXPECT_EQ(options.pluginPath, L"plug.dll");

    // Options may also follow the plug-in path. The "=VALUE" spelling is read as the value, so
    // "--host-version=" still counts as set. "-1" passes as a whole line number, so a leading
    // minus is accepted.
    options = ParseOptions({L"plug.dll", L"--host-version=", L"--batch=x.btm:-1"});
    ASSERT_TRUE(options.ok) << Narrow(options.error);
    EXPECT_TRUE(options.setHostVersion);
    EXPECT_EQ(options.hostVersion, L"");  // an empty version is a version too
    EXPECT_EQ(options.batchLine, L"-1");
    // The whole HostOptions is replaced, so flags set by the first parse must not carry over into
    // this one.
    EXPECT_FALSE(options.transient || options.pipe || options.dismissBoxes || options.echo || options.strict)
        << "transient " << options.transient << ", pipe " << options.pipe << ", dismiss-boxes " << options.dismissBoxes
        << ", echo " << options.echo << ", strict " << options.strict;

    // A Unix-style path is a plug-in, not an option; "--" ends the options.
    EXPECT_EQ(ParseOptions({L"/tmp/plug.dll"}).pluginPath, L"/tmp/plug.dll");
    // After "--", a word starting with a dash is taken as the plug-in path instead of being
    // refused as an unknown option.
    EXPECT_EQ(ParseOptions({L"--", L"-odd.dll"}).pluginPath, L"-odd.dll");
}

TEST(ParseOptions, HelpAndVersionNeedNoPlugin) {
    // Each of the three help spellings is accepted alone, with no plug-in path and no error.
    for (const wchar_t* help : {L"-h", L"--help", L"/?"}) {
        HostOptions options = ParseOptions({help});
        EXPECT_TRUE(options.ok) << Narrow(help) << ": " << Narrow(options.error);
        EXPECT_TRUE(options.showHelp) << Narrow(help);
    }
    HostOptions options = ParseOptions({L"--version"});
    EXPECT_TRUE(options.ok) << Narrow(options.error);
    EXPECT_TRUE(options.showVersion);

    // A run without a plug-in, for a picture of the host without it.
    options = ParseOptions({L"--echo", L"--no-plugin"});
    // --no-plugin is the one way to run without a path, and it leaves pluginPath empty.
    EXPECT_TRUE(options.ok) << Narrow(options.error);
    EXPECT_TRUE(options.noPlugin);
    EXPECT_TRUE(options.pluginPath.empty());
}

// Each refusal is matched as a fragment through find, so the full message may carry more words
// around it. "-help" is refused because only "-h" is the short form.
TEST(ParseOptions, RefusalsNameWhatIsWrong) {
    const struct {
        std::vector<std::wstring> arguments;
        const wchar_t* error;
    } cases[] = {
        {{}, L"no plug-in given"},
        {{L"--echo"}, L"no plug-in given"},
        {{L"--no-plugin", L"a.dll"}, L"--no-plugin takes no plug-in, but \"a.dll\" was given"},
        {{L"a.dll", L"b.dll"}, L"more than one plug-in given: \"a.dll\" and \"b.dll\""},
        {{L"-x", L"a.dll"}, L"unknown option -x"},
        {{L"a.dll", L"/x"}, L"unknown option /x"},
        {{L"a.dll", L"--bogus"}, L"unknown option --bogus"},
        {{L"a.dll", L"-help"}, L"unknown option -help"},
        {{L"a.dll", L"--host-version"}, L"--host-version needs a value"},
        {{L"a.dll", L"--version=8"}, L"--version takes no value"},
        {{L"a.dll", L"--echo=yes"}, L"--echo takes no value"},
        {{L"a.dll", L"--batch", L"nightly.btm"}, L"\"nightly.btm\" has no colon"},
        {{L"a.dll", L"--batch", L":12"}, L"NAME before the colon is empty in \":12\""},
        {{L"a.dll", L"--batch", L"x.btm:"}, L"LINE number after the last colon is empty in \"x.btm:\""},
        {{L"a.dll", L"--batch", L"x.btm:twelve"}, L"the LINE \"twelve\" after the last colon is not a whole number"},
    };
    // A case passes only if parsing fails and the error text contains the expected fragment.
    for (const auto& c : cases) {
        HostOptions options = ParseOptions(c.arguments);
        EXPECT_FALSE(options.ok) << "wanted the refusal \"" << Narrow(c.error) << "\"";
        EXPECT_NE(options.error.find(c.error), std::wstring::npos)
            << "wanted \"" << Narrow(c.error) << "\" in \"" << Narrow(options.error) << "\"";
    }
}

// Columns count from 1, and a bad sequence reports its lead byte. In "echo caf\xE9", the byte 0xE9
// sits at index 8, so it is column 9. In the overlong case, 0xC0 at index 5 is column 6, not its
// continuation byte.
TEST(DecodeScriptLine, TextIsUtf8AndOtherBytesAreReported) {
    const struct {
        std::string bytes;
        const wchar_t* text;   // when decoded
        const wchar_t* error;  // a fragment, when refused
    } cases[] = {
        {"echo plain", L"echo plain", nullptr},
        {"echo caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", L"echo caf\u00E9 \u20AC \U0001F600", nullptr},
        {"", L"", nullptr},
        {std::string("echo a\0b", 8), nullptr, L"a NUL character at column 7"},
        {"echo caf\xE9", nullptr, L"not valid UTF-8: byte 0xE9 at column 9"},
        {"echo \xC0\xAF", nullptr, L"byte 0xC0 at column 6"},      // an overlong "/"
        {"echo \xED\xA0\x80", nullptr, L"byte 0xED at column 6"},  // a surrogate
        {"echo \xE2\x82", nullptr, L"byte 0xE2 at column 6"},      // cut short
    };
    for (const auto& c : cases) {
        std::wstring text, error;
        const bool decoded = DecodeScriptLine(c.bytes, &text, &error);
        // Success must hold exactly when the case expects decoded text, so a refused line must
        // return false.
        EXPECT_EQ(decoded, c.text != nullptr) << c.bytes << ": " << Narrow(error);
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.bytes;
        }
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::wstring::npos)
                << "wanted \"" << Narrow(c.error) << "\" in \"" << Narrow(error) << "\"";
        }
    }
}

TEST(LooksLikeUtf16, ByteOrderMarksAndAlternatingNuls) {
    // The literal is split after the mark because 'e' is a hex digit; without the split, \xFE
    // would absorb it into one escape.
    EXPECT_TRUE(
        LooksLikeUtf16("\xFF\xFE"
                       "e\0"));
    EXPECT_TRUE(LooksLikeUtf16("\xFE\xFF\0e"));
    // With no mark, NULs at every odd index ("e\0c\0h\0") or every even index ("\0e\0c") are read
    // as UTF-16.
    EXPECT_TRUE(LooksLikeUtf16(std::string("e\0c\0h\0", 6)));
    EXPECT_TRUE(LooksLikeUtf16(std::string("\0e\0c", 4)));
    EXPECT_FALSE(LooksLikeUtf16("echo"));
    EXPECT_FALSE(
        LooksLikeUtf16("\xEF\xBB\xBF"
                       "echo"));  // UTF-8's mark
    // A single NUL at index 2 makes no alternating pattern, so the bytes are not taken for UTF-16.
    EXPECT_FALSE(LooksLikeUtf16(std::string("ec\0o", 4)));
}

// One insert fills both %1 and the formatted %2!s!, and "%%" becomes a single "%". A code with no
// system text falls back to "system error" followed by the decimal code: 0x2000FFFF is 536936447.
TEST(FillInserts, SystemTextsKeepNoPlaceholder) {
    EXPECT_EQ(FillInserts(L"Bad EXE format for %1.", L"C:\\x.txt"), L"Bad EXE format for C:\\x.txt.");
    EXPECT_EQ(FillInserts(L"%1 is not a valid %2!s! application.", L"x"), L"x is not a valid x application.");
    EXPECT_EQ(FillInserts(L"100%% done", L"x"), L"100% done");
    EXPECT_EQ(SystemMessage(ERROR_BAD_EXE_FORMAT).find(L'%'), std::wstring::npos)
        << Narrow(SystemMessage(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(SystemMessage(0x2000FFFF).find(L"system error 536936447"), 0u) << Narrow(SystemMessage(0x2000FFFF));
}

// Leading blanks are skipped and the rest is trimmed at both ends, including the trailing "\r",
// while inner spacing is kept. A line of only a tab yields an empty verb.
TEST(SplitLine, FirstWordAndRest) {
    const struct {
        const wchar_t* line;
        const wchar_t* verb;
        const wchar_t* rest;
    } cases[] = {
        {L"skylatch /c:w", L"skylatch", L"/c:w"},
        {L"  echo   two  words \r", L"echo", L"two  words"},
        {L"quit", L"quit", L""},
        {L"\t", L"", L""},
    };
    for (const auto& c : cases) {
        ScriptLine line = SplitLine(c.line);
        EXPECT_EQ(line.verb, c.verb) << Narrow(c.line);
        EXPECT_EQ(line.rest, c.rest) << Narrow(c.line);
    }
}

// Each place between commas is trimmed and only its first word is kept. This is why "two words"
// yields only "two".
TEST(FunctionNames, FirstWordOfEachPlaceBetweenCommas) {
    const struct {
        const wchar_t* list;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"skylatch,_console2,_CONEMU", {L"skylatch", L"_console2", L"_CONEMU"}},
        {L" a ,\tb\t, c", {L"a", L"b", L"c"}},
        {L"a,,b,", {L"a", L"b"}},  // empty places are skipped
        {L"two words,c", {L"two", L"c"}},
        {L",", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.names, FunctionNames(c.list)) << Narrow(c.list);
    }
}

// The split is made at the first '=', so later '=' signs stay in the value. An empty name or a
// missing '=' is refused, and the outputs are then expected to still be empty.
TEST(ParseAssignment, SplitsAtTheFirstEquals) {
    const struct {
        const wchar_t* text;
        bool ok;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"NAME=VALUE", true, L"NAME", L"VALUE"},
        {L"a=b=c", true, L"a", L"b=c"},
        {L"gone=", true, L"gone", L""},  // an empty value removes the variable
        {L"=x", false, L"", L""},
        {L"no equals", false, L"", L""},
        {L"", false, L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring name, value;
        EXPECT_EQ(c.ok, ParseAssignment(c.text, &name, &value)) << Narrow(c.text);
        EXPECT_EQ(c.name, name) << Narrow(c.text);
        EXPECT_EQ(c.value, value) << Narrow(c.text);
    }
}

// The fields are read in order: kind, x, y, width, height, and then the rest of the line as the
// title. Negative coordinates are accepted for off-screen staging.
TEST(ParsePopupRequest, ClassRectangleAndTitle) {
    PopupRequest request;
    std::wstring error;
    ASSERT_TRUE(ParsePopupRequest(L"dialog -2000 -2000 300 200 Copy files?", &request, &error)) << Narrow(error);
    EXPECT_EQ(request.kind, L"dialog");
    EXPECT_EQ(request.x, -2000);
    EXPECT_EQ(request.y, -2000);
    EXPECT_EQ(request.width, 300);
    EXPECT_EQ(request.height, 200);
    EXPECT_EQ(request.title, L"Copy files?");

    ASSERT_TRUE(ParsePopupRequest(L"MyClass 0 0 10 10", &request, &error)) << Narrow(error);
    EXPECT_EQ(request.title, L"");

    // These are refused: too few fields, a width or height that is not above 0, a value that
    // cannot fit an int (99999999999), and a number that is not whole.
    const wchar_t* refused[] = {L"",
                                L"dialog",
                                L"dialog 1 2 3",
                                L"dialog 1 2 3 x",
                                L"dialog 1 2 0 5",
                                L"dialog 1 2 5 -5",
                                L"dialog 1 2 99999999999 5",
                                L"dialog 1.5 2 3 4"};
    for (const wchar_t* text : refused) {
        // The error is cleared first so that text left from an earlier case cannot satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(ParsePopupRequest(text, &request, &error)) << Narrow(text);
        EXPECT_NE(error, L"") << Narrow(text);
    }
}

// ---- The width of a plug-in image ----

// A DOS header pointing at a PE signature and machine field at peOffset, cut
// to size bytes.
std::vector<unsigned char> Image(uint32_t peOffset, const char* signature, unsigned machine, size_t size) {
    // The sum is taken in 64 bits so that an offset near 4 GB cannot wrap around and pass. Offsets
    // whose 6 header bytes end past 4096 are never written; only the pointer to them is.
    const bool headerFits = uint64_t{peOffset} + 6 <= 4096;
    // The vector first grows to hold the signature and machine, which are then cut by the resize
    // below. For example, with offset 0x80 and size 0x85, the bytes are built up to 0x86 and then
    // cut, so the machine field loses its high byte.
    std::vector<unsigned char> bytes(headerFits ? std::max<size_t>(size, peOffset + 6) : size, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The PE offset is stored little-endian at 0x3c, the DOS header's pointer field.
    for (int i = 0; i < 4; ++i) bytes[0x3c + i] = static_cast<unsigned char>(peOffset >> (8 * i));
    if (headerFits) {
        memcpy(&bytes[peOffset], signature, 4);
        bytes[peOffset + 4] = static_cast<unsigned char>(machine);
        bytes[peOffset + 5] = static_cast<unsigned char>(machine >> 8);
    }
    // A size under 0x40 cuts into the offset field itself, as in the "shorter than a DOS header"
    // case with 0x3f.
    bytes.resize(size);
    return bytes;
}

TEST(ImageWidth, ReadsTheMachineOfAPeImage) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int width;
    };
    // Only the x86 and x86-64 machines give a width; ARM64 and every cut or malformed image give
    // 0. In "header ends the bytes", the size is 0x86 = 0x80 + 6, just enough for the signature
    // and machine.
    const Case cases[] = {
        {"x86", Image(0x80, "PE\0\0", 0x14c, 512), 32},
        {"x86-64", Image(0x80, "PE\0\0", 0x8664, 512), 64},
        {"x86-64, header ends the bytes", Image(0x80, "PE\0\0", 0x8664, 0x86), 64},
        {"ARM64", Image(0x80, "PE\0\0", 0xaa64, 512), 0},
        {"machine cut off", Image(0x80, "PE\0\0", 0x8664, 0x85), 0},
        {"no PE signature", Image(0x80, "PX\0\0", 0x14c, 512), 0},
        {"PE offset past the end", Image(0x300, "PE\0\0", 0x14c, 512), 0},
        {"PE offset near 4 GB", Image(0xfffffffc, "PE\0\0", 0x14c, 512), 0},
        {"shorter than a DOS header", Image(0x80, "PE\0\0", 0x14c, 0x3f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.width, ImageWidth(c.bytes.data(), c.bytes.size()));
    }
    // Only the first byte is changed, so a refusal here can come only from the missing "MZ".
    std::vector<unsigned char> notMz = Image(0x80, "PE\0\0", 0x14c, 512);
    notMz[0] = 'Z';
    EXPECT_EQ(0, ImageWidth(notMz.data(), notMz.size()));
    // A null buffer of length 0 gives 0 rather than a width.
    EXPECT_EQ(0, ImageWidth(nullptr, 0));
}

TEST(ImageWidth, TheMessageNamesTheWidthToUse) {
    EXPECT_EQ(L"C:\\p\\Skylatch-x64.dll is a 64-bit DLL; use the 64-bit skyhost\r\n",
              OtherWidthMessage(L"C:\\p\\Skylatch-x64.dll", 64));
    EXPECT_EQ(L"C:\\p\\Skylatch-x86.dll is a 32-bit DLL; use the 32-bit skyhost\r\n",
              OtherWidthMessage(L"C:\\p\\Skylatch-x86.dll", 32));
}

// ---- PNG ----

uint32_t BigEndian(const uint8_t* p) {
    // PNG stores chunk lengths, CRCs and IHDR sizes as big-endian 32-bit values.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

TEST(Png, ChecksumsMatchTheirReferenceValues) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". Passing an earlier CRC as the
    // third argument continues the checksum over the next bytes.
    const uint8_t* digits = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(Crc32(digits, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(digits + 4, 5, Crc32(digits, 4)), 0xCBF43926u);  // continued
}

// Walks the chunks, checks every CRC, inflates the image data and compares
// the pixels with the image that went in.
TEST(Png, RoundTripsAnImage) {
    const int width = 200, height = 120;
    // Each row is 808 bytes with 8 padding bytes of 0xEE, so the encoder must step by stride
    // rather than width*4 for the padding to stay out.
    const size_t stride = width * 4 + 8;  // rows with padding
    std::vector<uint8_t> image(stride * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &image[y * stride + x * 4];
            // The input is blue, green, red, alpha. Alpha stays 0xEE and is dropped, so the output
            // rows hold red, green, blue, as checked below.
            pixel[0] = uint8_t(x);      // blue
            pixel[1] = uint8_t(y);      // green
            pixel[2] = uint8_t(x ^ y);  // red
        }
    std::vector<uint8_t> png = EncodePng(width, height, image.data(), stride);
    ASSERT_GT(png.size(), 8u);
    ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);

    std::vector<std::string> types;
    std::vector<uint8_t> zlib;
    // Chunks start after the 8-byte signature. Each chunk is 4 bytes of length, 4 of type, the
    // data and 4 of CRC, so 12 + length bytes, with the CRC covering the type and data.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = BigEndian(&png[at]);
        ASSERT_LE(at + 12 + length, png.size());
        std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        EXPECT_EQ(BigEndian(&png[at + 8 + length]), Crc32(&png[at + 4], 4 + length)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(BigEndian(&png[at + 8]), uint32_t(width));
            EXPECT_EQ(BigEndian(&png[at + 12]), uint32_t(height));
            // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0.
            EXPECT_EQ(std::vector<uint8_t>(&png[at + 16], &png[at + 21]), (std::vector<uint8_t>{8, 2, 0, 0, 0}));
        }
        // The image data may span several IDAT chunks, so they are joined before inflating.
        if (type == "IDAT") zlib.insert(zlib.end(), &png[at + 8], &png[at + 8 + length]);
        types.push_back(type);
        at += 12 + length;
    }
    // The walk must end exactly at the last byte, with nothing trailing.
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    // The buffer is one byte longer than expected (120 × 601 = 72120), so output that is too long
    // still inflates and is then caught by the size check.
    std::vector<uint8_t> raw(size_t(height) * (1 + width * 3) + 1);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, zlib.data(), static_cast<uLong>(zlib.size())), Z_OK);
    raw.resize(rawSize);
    ASSERT_EQ(raw.size(), size_t(height) * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &raw[y * (1 + width * 3)];
        // Each row starts with filter type 0, so the pixel bytes are compared unfiltered.
        ASSERT_EQ(row[0], 0);
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(row[1 + x * 3], uint8_t(x ^ y)) << x << "," << y;
            ASSERT_EQ(row[2 + x * 3], uint8_t(y));
            ASSERT_EQ(row[3 + x * 3], uint8_t(x));
        }
    }
}

// A screenshot is mostly plain areas: it must come out far smaller than its
// pixels, unlike the stored blocks an encoder without compression writes.
TEST(Png, CompressesPlainAreas) {
    const int width = 640, height = 480;
    std::vector<uint8_t> image(size_t(width) * height * 4, 0);
    for (int y = 100; y < 300; ++y)
        for (int x = 100; x < 400; ++x) image[(size_t(y) * width + x) * 4 + 1] = 0xC0;
    const std::vector<uint8_t> png = EncodePng(width, height, image.data(), size_t(width) * 4);
    ASSERT_FALSE(png.empty());
    EXPECT_LT(png.size(), size_t(width) * height * 3 / 50) << "PNG of " << png.size() << " bytes";
}

TEST(Png, RefusesAnUnusableImage) {
    uint8_t pixel[4] = {};
    // Zero width or height, a stride below width*4 (4 < 8), or null pixels each give an empty
    // vector. A 1×1 image with stride 4 must still encode.
    EXPECT_EQ(0u, EncodePng(0, 1, pixel, 4).size());
    EXPECT_EQ(0u, EncodePng(1, 0, pixel, 4).size());
    EXPECT_EQ(0u, EncodePng(2, 1, pixel, 4).size());  // stride shorter than a row
    EXPECT_EQ(0u, EncodePng(1, 1, nullptr, 4).size());
    EXPECT_NE(0u, EncodePng(1, 1, pixel, 4).size());
}

}  // namespace
