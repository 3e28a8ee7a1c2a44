#include "bmp_check.h"

#include <cstdint>
#include <cstdio>

namespace {

unsigned u16(const Bytes& b, size_t at) { return little_endian(b, at, 2); }
uint32_t u32(const Bytes& b, size_t at) { return little_endian(b, at, 4); }

constexpr size_t file_header_size = 14;
// The library reads only these two info headers and refuses every other size.
constexpr uint32_t os2_header_size = 12, windows_header_size = 40;
enum Compression : uint32_t { uncompressed = 0, rle8 = 1, rle4 = 2, bitfields = 3 };

std::string text(long long v) { return std::to_string(v); }

// How to write a file the library reads, whatever the picture: ImageMagick
// writes the newer headers by default, and runs over the row padding when it
// compresses a palette picture whose width is not a multiple of 4.
const std::string resave = "for example with ImageMagick: convert in.png -compress None BMP3:out.bmp";

// The red, green and blue masks that follow a 40-byte header when the
// pixels are bit fields.
constexpr size_t mask_size = 12;

// The library tells the pixel format by the red and blue masks alone and
// refuses any pair it does not know; the green must fit them, or the colours
// come out wrong.
std::string bitfields_problem(const Bytes& b, unsigned bits) {
    constexpr size_t masks_at = file_header_size + windows_header_size;
    if (bits != 16 && bits != 32) return "bit fields of " + text(bits) + "-bit pixels are not supported";
    if (b.size() < masks_at + mask_size) return "the header is cut short";
    const uint32_t red = u32(b, masks_at), green = u32(b, masks_at + 4), blue = u32(b, masks_at + 8);
    struct Format { unsigned bits; uint32_t red, green, blue; };
    constexpr Format known[] = {{16, 0xF800, 0x07E0, 0x001F}, {16, 0x7C00, 0x03E0, 0x001F},
                                {32, 0xFF0000, 0xFF00, 0xFF}};
    for (const Format& f : known)
        if (f.bits == bits && f.red == red && f.green == green && f.blue == blue) return "";
    char masks[64];
    std::snprintf(masks, sizeof masks, "%X, %X, %X", unsigned(red), unsigned(green), unsigned(blue));
    return text(bits) + "-bit pixels with the bit-field masks " + masks +
           " are not supported: the masks may be 5-6-5 or 5-5-5 at 16 bits, 8-8-8 at 32";
}

// Follows the runs as the library's decoder does. It writes a whole run before
// it looks at the line's end, lets a jump move off the picture, and reads on
// past the end of the file, so every one of those is refused here.
std::string rle_problem(const Bytes& b, size_t at, long long width, long long height, bool four_bit) {
    const char* short_data = "the run-length data ends early";
    for (long long line = height - 1; line >= 0; --line) {
        long long pos = 0;
        for (bool line_ended = false; !line_ended;) {
            if (b.size() - at < 2) return short_data;
            unsigned count = b[at], value = b[at + 1];
            at += 2;
            long long pixels = count, literal_bytes = 0;
            if (count == 0 && value == 0) {
                line_ended = true;
            } else if (count == 0 && value == 1) {
                return "";
            } else if (count == 0 && value == 2) {
                if (b.size() - at < 2) return short_data;
                pos += b[at];
                line -= b[at + 1];
                at += 2;
            } else if (count == 0) {
                // Literal pixels come padded to 16 bits.
                pixels = value;
                literal_bytes = four_bit ? (value + 3) / 4 * 2 : value + value % 2;
            }
            if (pixels > 0) {
                if (line < 0 || pos + pixels > width)
                    return "a run goes outside the picture: save the image uncompressed, " + resave;
                if (b.size() - at < size_t(literal_bytes)) return short_data;
                at += literal_bytes;
                pos += pixels;
            }
            if (pos - 1 > width) line_ended = true;  // the decoder's own end of line
        }
    }
    return "";
}

}  // namespace

BmpSize bmp_size(const Bytes& b) {
    if (u32(b, file_header_size) == os2_header_size) return {u16(b, 18), u16(b, 20)};
    return {int32_t(u32(b, 18)), int32_t(u32(b, 22))};
}

std::string bmp_problem(const Bytes& b) {
    if (b.size() < file_header_size + 4 || b[0] != 'B' || b[1] != 'M') return "not a BMP file";
    uint32_t info_size = u32(b, file_header_size);
    if (info_size != os2_header_size && info_size != windows_header_size)
        return "an info header of " + text(info_size) +
               " bytes is not supported: save the image with a 40-byte header, " + resave;
    const size_t header_end = file_header_size + info_size;
    if (b.size() < header_end) return "the header is cut short";

    const bool os2 = info_size == os2_header_size;
    const auto [width, height] = bmp_size(b);
    const unsigned bits = u16(b, os2 ? 24 : 28);
    const uint32_t compression = os2 ? uncompressed : u32(b, 30);

    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return text(bits) + " bits per pixel are not supported";
    if (compression > bitfields) return "compression type " + text(compression) + " is not supported";
    if ((compression == rle8 && bits != 8) || (compression == rle4 && bits != 4))
        return "run-length compression of " + text(bits) + "-bit pixels is not supported";
    // The library refuses top-down (negative) heights itself; its run-length
    // decoder would not survive them.
    if (width < 1 || width > bmp_max_side || height < 1 || height > bmp_max_side)
        return text(width) + " by " + text(height) + " pixels is outside 1 to " + text(bmp_max_side) +
               " each way";
    if (width * height > bmp_max_pixels)
        return text(width) + " by " + text(height) + " pixels is more than " + text(bmp_max_pixels);

    const uint32_t data_offset = u32(b, 10);
    if (compression == bitfields) {
        std::string problem = bitfields_problem(b, bits);
        if (!problem.empty()) return problem;
        // The library reads the pixels straight after the masks, wherever the header says they are.
        if (data_offset != header_end + mask_size)
            return "the pixel data offset " + text(data_offset) + " does not follow the bit-field masks";
    } else {
        // The library reads the space up to the pixel data as the colour table
        // (skipping what is past 256 entries), so a gap there is harmless.
        if (data_offset < header_end) return "the pixel data offset " + text(data_offset) + " lies inside the header";
        if (data_offset > b.size()) return "the pixel data offset lies past the end of the file";
    }

    if (compression == rle8 || compression == rle4)
        return rle_problem(b, data_offset, width, height, compression == rle4);
    const long long row_bytes = (width * bits + 31) / 32 * 4;
    const long long available = b.size() - data_offset;
    if (available < row_bytes * height)
        return "the pixel data is cut short: " + text(available) + " of " + text(row_bytes * height) + " bytes";
    return "";
}
