/*
 * Encodes rows of 32-bit BGRX pixels as a PNG byte buffer. The pixels are reordered into RGB
 * scanlines, each with filter type 0, and compressed by zlib as one stream. The result is wrapped
 * in the signature and IHDR, IDAT and IEND chunks, each holding its length and a CRC. Bad
 * dimensions, a null buffer, a too-short stride or a failed compression all give an empty vector.
 */
#include "skyhost/png.h"

#include <zlib.h>

namespace {
// Most significant byte first, as PNG requires: 13 becomes 00 00 00 0D.
void PutBigEndian(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and data bytes but not the length, so it is computed from here on.
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out->data() + start, out->size() - start));
}
}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* bgrx, size_t stride) {
    std::vector<uint8_t> png;
    // Each source row must hold at least width * 4 bytes; for example, width 10 needs a stride of
    // at least 40.
    if (width <= 0 || height <= 0 || !bgrx || stride < static_cast<size_t>(width) * 4) return png;

    // Scanlines: filter type 0, then red, green, blue for each pixel.
    std::vector<uint8_t> raw;
    // Each scanline is 1 filter byte plus 3 bytes a pixel: width 2 gives 7 bytes a row.
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bgrx + static_cast<size_t>(y) * stride;
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // Source bytes are blue, green, red and an unused fourth byte, so offset 2 is red and
            // the fourth byte is dropped.
            raw.push_back(row[x * 4 + 2]);
            raw.push_back(row[x * 4 + 1]);
            raw.push_back(row[x * 4]);
        }
    }

    // The scanlines as one zlib stream, as compact as zlib makes it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    // Sized for zlib's worst case; compress2 then stores the real length in packedSize, and the
    // resize below trims the rest.
    std::vector<uint8_t> zlib(packedSize);
    if (compress2(zlib.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return png;
    zlib.resize(packedSize);

    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(signature, signature + sizeof signature);
    std::vector<uint8_t> header;
    PutBigEndian(&header, static_cast<uint32_t>(width));
    PutBigEndian(&header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter method, no interlace
    PutChunk(&png, "IHDR", header);
    PutChunk(&png, "IDAT", zlib);
    // An empty chunk is its zero length, its type and the CRC of the type alone.
    PutChunk(&png, "IEND", {});
    return png;
}
