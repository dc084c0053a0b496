// A PNG writer for screenshots: 8-bit RGB, no filtering, the image data
// compressed with zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-32 as PNG chunks use it (the ISO-HDLC polynomial), continued from crc.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// Encodes a top-down image of 32-bit pixels in blue, green, red, unused byte
// order (a GDI DIB section's layout), stride bytes per row. Empty when the
// size is unusable or the data cannot be compressed.
std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* bgrx, size_t stride);
