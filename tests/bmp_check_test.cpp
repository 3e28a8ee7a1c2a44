#include "bmp_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "allegro_memory.h"
#include "load.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;

// The lowest bytes of v, low byte first, as BMP headers store numbers. A negative argument wraps
// to its two's complement, so a height of -3 becomes FD FF FF FF.
std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char(v >> 8 * i & 0xFF);
    return s;
}

// A picture as palette indices 0..7, top row first. Index i is pure red, green
// and blue by its bits, so every format and the 16-bit screen hold it exactly.
struct Picture {
    int width, height;
    std::vector<int> index;
    int at(int x, int y) const { return index[y * width + x]; }
};
// Each bit of the index switches one channel fully on or off: index 5 is red plus blue.
int red(int i) { return i & 1 ? 255 : 0; }
int green(int i) { return i & 2 ? 255 : 0; }
int blue(int i) { return i & 4 ? 255 : 0; }

// A BMP file; what is left at its default is filled in as a writer would.
struct Bmp {
    Bmp(int32_t width, int32_t height, int bits, uint32_t compression = 0, std::string data = "",
        std::string table = "")
        : width(width), height(height), bits(bits), compression(compression), data(data), table(table) {}

    // Signed, because a BMP marks rows stored top first by a negative height.
    int32_t width, height;
    int bits;
    uint32_t compression;
    std::string data;  // the pixel data as it stands in the file
    std::string table;
    // 12 selects the short OS/2 header with 16-bit sizes and no compression field. Any other value
    // must be at least 24, the bytes file() writes before it fills up with zeros.
    uint32_t info_size = 40;
    // Changes only the offset the header states; the data itself stays right after the table.
    int64_t offset = -1;  // -1: right after the table

    std::string file() const {
        std::string info = info_size == 12
            ? le(12, 4) + le(width, 2) + le(height, 2) + le(1, 2) + le(bits, 2)
            : le(info_size, 4) + le(width, 4) + le(height, 4) + le(1, 2) + le(bits, 2) + le(compression, 4) +
                  le(data.size(), 4) + std::string(info_size - 24, '\0');
        // An 8-bit file with eight 4-byte colours starts its data at 14 + 40 + 32 = 86.
        uint32_t start = offset < 0 ? 14 + info.size() + table.size() : offset;
        return "BM" + le(14 + info.size() + table.size() + data.size(), 4) + le(0, 4) + le(start, 4) + info +
               table + data;
    }
};

// The eight colours as a colour table of entry_size bytes each.
std::string colour_table(int entry_size) {
    std::string t;
    // BMP stores blue first. Cutting to 3 bytes drops the spare zero, which OS/2 tables do not
    // have.
    for (int i = 0; i < 8; ++i) t += std::string{char(blue(i)), char(green(i)), char(red(i)), 0}.substr(0, entry_size);
    return t;
}

// The pixel masks of a format of 16 bits or more: red, green, blue.
struct Masks {
    uint32_t red, green, blue;
    std::string file() const { return le(red, 4) + le(green, 4) + le(blue, 4); }
};
constexpr Masks rgb555{0x7C00, 0x03E0, 0x001F}, rgb565{0xF800, 0x07E0, 0x001F}, rgb888{0xFF0000, 0xFF00, 0xFF};

// A channel of 0 or 255 in the bits of mask.
uint32_t field(int channel, uint32_t mask) { return channel ? mask : 0; }

// Rows bottom first, each padded to 4 bytes, as an uncompressed file holds them.
std::string rows(const Picture& p, int bits, Masks masks) {
    std::string data;
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row;
        unsigned pending = 0, pending_bits = 0;
        for (int x = 0; x < p.width; ++x) {
            int i = p.at(x, y);
            if (bits <= 8) {
                pending = pending << bits | i;
                if ((pending_bits += bits) == 8) row += char(pending), pending = pending_bits = 0;
            } else {
                row += le(field(red(i), masks.red) | field(green(i), masks.green) | field(blue(i), masks.blue),
                          bits / 8);
            }
        }
        if (pending_bits) row += char(pending << (8 - pending_bits));
        row.resize((row.size() + 3) / 4 * 4, '\0');
        data += row;
    }
    return data;
}

Bmp plain(const Picture& p, int bits, uint32_t info_size = 40) {
    Bmp b{p.width, p.height, bits};
    b.data = rows(p, bits, bits == 16 ? rgb555 : rgb888);
    b.info_size = info_size;
    if (bits <= 8) b.table = colour_table(info_size == 12 ? 3 : 4);
    return b;
}

// Pixels in the bit fields of masks, which follow the header.
Bmp bit_fields(const Picture& p, int bits, Masks masks) {
    return Bmp(p.width, p.height, bits, 3, rows(p, bits, masks), masks.file());
}

// Compression 1 means 8-bit pixels, anything else 4-bit here. Codes holding zero bytes need the s
// suffix, since a plain literal would end at the first zero.
Bmp rle(int width, int height, uint32_t compression, const std::string& data) {
    return Bmp(width, height, compression == 1 ? 8 : 4, compression, data, colour_table(4));
}

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class BmpCheck : public ::testing::Test {
protected:
    void SetUp() override { start_allegro_without_screen(); }
};

// Five pixels across leave every row in need of padding except at 32 bits.
const Picture colours{5, 3, {1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}};
const Picture two_colours{5, 2, {1, 0, 0, 1, 1, 0, 1, 0, 1, 0}};
// Neighbouring pixels differ, so a row shifted by one would show.
Picture wide() {
    Picture p{int(bmp_max_side), 1, std::vector<int>(bmp_max_side)};
    for (int x = 0; x < p.width; ++x) p.index[x] = x % 8;
    return p;
}

// b with one member changed.
template <class T>
Bmp with(Bmp b, T Bmp::*member, T value) {
    // T is deduced from both arguments, so the value must have the member's exact type: 108u for
    // info_size, int64_t(10) for offset.
    b.*member = value;
    return b;
}

struct Accepted {
    const char* why;
    Bmp bmp;
    Picture picture;
};

TEST_F(BmpCheck, AcceptedFilesLoadAsDrawn) {
    const Accepted cases[] = {
        {"24-bit, rows padded", plain(colours, 24), colours},
        {"32-bit", plain(colours, 32), colours},
        {"16-bit", plain(colours, 16), colours},
        {"8-bit", plain(colours, 8), colours},
        {"4-bit", plain(colours, 4), colours},
        {"1-bit", plain(two_colours, 1), two_colours},
        {"OS/2 header, 24-bit", plain(colours, 24, 12), colours},
        {"OS/2 header, 8-bit", plain(colours, 8, 12), colours},
        {"as wide as allowed", plain(wide(), 24), wide()},
        {"16-bit bit fields 5-6-5", bit_fields(colours, 16, rgb565), colours},
        {"16-bit bit fields 5-5-5", bit_fields(colours, 16, rgb555), colours},
        {"32-bit bit fields 8-8-8", bit_fields(colours, 32, rgb888), colours},
        // The library reads the space before the pixels as more colours.
        {"24-bit, spare bytes before the pixels", with(plain(colours, 24), &Bmp::table, std::string(10, '\x55')),
         colours},
        {"8-bit, spare bytes after the colours", with(plain(colours, 8), &Bmp::table, colour_table(4) + "spare"),
         colours},
        {"8-bit, 300 colours", with(plain(colours, 8), &Bmp::table, colour_table(4) + std::string(292 * 4, '\0')),
         colours},
        // Bottom line first: a run and its end, then a literal of odd length
        // with its pad byte, a run, and the end of the picture.
        {"8-bit runs", rle(4, 2, 1, "\x02\x03\0\0" "\0\x03\x01\x02\x05\0" "\x01\x06\0\x01"s),
         {4, 2, {1, 2, 5, 6, 3, 3, 0, 0}}},
        {"8-bit jump", rle(4, 3, 1, "\x01\x07" "\0\x02\x02\x01" "\x01\x04\0\x01"s),
         {4, 3, {0, 0, 0, 0, 0, 0, 0, 4, 7, 0, 0, 0}}},
        // The decoder ends a line once a jump takes it two past the width.
        {"8-bit jump past the line's end", rle(4, 2, 1, "\0\x02\x06\0" "\x01\x05\0\x01"s),
         {4, 2, {5, 0, 0, 0, 0, 0, 0, 0}}},
        {"8-bit runs ending with the top line", rle(2, 1, 1, "\x02\x06\0\0"s), {2, 1, {6, 6}}},
        {"4-bit runs", rle(4, 2, 2, "\x04\x12\0\0" "\0\x03\x34\x50" "\x01\x60\0\x01"s),
         {4, 2, {3, 4, 5, 6, 1, 2, 1, 2}}},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.why);
        PALETTE palette = {};
        BITMAP* image = image_from_bytes(bytes(c.bmp.file()), palette);
        EXPECT_EQ(image->w, c.picture.width);
        EXPECT_EQ(image->h, c.picture.height);
        for (int y = 0; y < c.picture.height; ++y)
            for (int x = 0; x < c.picture.width; ++x) {
                int i = c.picture.at(x, y);
                ASSERT_EQ(getpixel(image, x, y), makecol16(red(i), green(i), blue(i))) << x << "," << y;
            }
        destroy_bitmap(image);
    }
}

struct Refused {
    const char* why;
    std::string file;
    std::string reason;
};

const std::string resave = "for example with ImageMagick: convert in.png -compress None BMP3:out.bmp";
const std::string outside = "a run goes outside the picture: save the image uncompressed, " + resave;

TEST_F(BmpCheck, RefusesWhatTheLoaderCannotTakeSafely) {
    const Bmp picture = plain(colours, 24);
    std::string cut = picture.file();
    const Refused cases[] = {
        // These made the library write past its bitmap.
        {"70000 by 70000 in 54 bytes", Bmp{70000, 70000, 24}.file(),
         "70000 by 70000 pixels is outside 1 to 16384 each way"},
        {"8-bit run longer than its line", rle(4, 2, 1, "\xC8\x07\0\0\x04\x01\0\x01"s).file(), outside},
        {"8-bit literal longer than its line", rle(4, 2, 1, "\0\x05\1\2\3\4\5\0\0\x01"s).file(), outside},
        {"run after a jump off the picture", rle(4, 2, 1, "\0\x02\0\x05\x01\x01\0\x01"s).file(), outside},
        {"4-bit run longer than its line", rle(4, 2, 2, "\xFA\x12\0\x01"s).file(), outside},
        // As ImageMagick compresses a palette picture of odd width.
        {"8-bit run over the row padding", rle(5, 1, 1, "\x05\x01\x03\0\0\0\0\x01"s).file(), outside},
        {"runs cut short", rle(4, 2, 1, "\x04\x07"s).file(), "the run-length data ends early"},
        {"jump cut short", rle(4, 2, 1, "\0\x02\x01"s).file(), "the run-length data ends early"},
        {"literal cut short", rle(4, 2, 1, "\0\x03\x01"s).file(), "the run-length data ends early"},
        // The library would read on past the end and make up the rest.
        {"pixel data cut short", cut.substr(0, cut.size() - 38), "the pixel data is cut short: 10 of 48 bytes"},
        {"last row's padding missing", cut.substr(0, cut.size() - 1), "the pixel data is cut short: 47 of 48 bytes"},
        {"empty file", "", "not a BMP file"},
        {"another format", "\x89PNG\r\n\x1a\n" + std::string(60, '\0'), "not a BMP file"},
        {"header cut short", cut.substr(0, 30), "the header is cut short"},
        {"version 4 header", with(picture, &Bmp::info_size, 108u).file(),
         "an info header of 108 bytes is not supported: save the image with a 40-byte header, " + resave},
        {"version 5 header", with(picture, &Bmp::info_size, 124u).file(),
         "an info header of 124 bytes is not supported: save the image with a 40-byte header, " + resave},
        {"2 bits per pixel", Bmp{5, 3, 2, 0, std::string(12, '\0')}.file(), "2 bits per pixel are not supported"},
        {"bit fields of 24-bit pixels", bit_fields(colours, 24, rgb888).file(),
         "bit fields of 24-bit pixels are not supported"},
        // The library would read 4 bytes a pixel of a 16-bit picture.
        {"16-bit pixels, 8-8-8 masks", bit_fields(colours, 16, rgb888).file(),
         "16-bit pixels with the bit-field masks FF0000, FF00, FF are not supported: the masks may be 5-6-5 or"
         " 5-5-5 at 16 bits, 8-8-8 at 32"},
        // The library looks at red and blue only, and would shift green wrongly.
        {"green mask of another format", bit_fields(colours, 16, {0xF800, 0x03E0, 0x001F}).file(),
         "16-bit pixels with the bit-field masks F800, 3E0, 1F are not supported: the masks may be 5-6-5 or"
         " 5-5-5 at 16 bits, 8-8-8 at 32"},
        {"bit-field masks cut short", bit_fields(colours, 16, rgb565).file().substr(0, 60), "the header is cut short"},
        // The library reads the pixels right after the masks whatever the offset says.
        {"gap after the bit-field masks", with(bit_fields(colours, 32, rgb888), &Bmp::offset, int64_t(70)).file(),
         "the pixel data offset 70 does not follow the bit-field masks"},
        {"bit-field pixels cut short", bit_fields(colours, 16, rgb565).file().substr(0, 90),
         "the pixel data is cut short: 24 of 36 bytes"},
        {"JPEG inside", Bmp{5, 3, 24, 4, std::string(48, '\0')}.file(), "compression type 4 is not supported"},
        {"8-bit runs of 4-bit pixels", Bmp{4, 2, 4, 1, "\0\x01"s}.file(),
         "run-length compression of 4-bit pixels is not supported"},
        {"no width", Bmp{0, 3, 24}.file(), "0 by 3 pixels is outside 1 to 16384 each way"},
        {"top-down", Bmp{5, -3, 24, 0, std::string(48, '\0')}.file(), "5 by -3 pixels is outside 1 to 16384 each way"},
        {"too many pixels", Bmp{16384, 1025, 24}.file(), "16384 by 1025 pixels is more than 16777216"},
        {"data inside the header", with(picture, &Bmp::offset, int64_t(10)).file(),
         "the pixel data offset 10 lies inside the header"},
        // The rows are read from where the offset says, so they end past the file.
        {"offset a few bytes late", with(picture, &Bmp::offset, int64_t(57)).file(),
         "the pixel data is cut short: 45 of 48 bytes"},
        {"data offset past the end", with(picture, &Bmp::offset, int64_t(54 + 4 * 200)).file(),
         "the pixel data offset lies past the end of the file"},
    };
    for (const Refused& c : cases) EXPECT_EQ(bmp_problem(bytes(c.file)), c.reason) << c.why;
}

TEST_F(BmpCheck, BundledImagesPass) {
    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LEVEL_DIR))
        if (entry.path().extension() == ".bmp") {
            ++images;
            EXPECT_EQ(bmp_problem(read_data_file(entry.path().c_str(), bmp_max_file_size)), "") << entry.path();
        }
    EXPECT_GE(images, 5);
}

class ImageMagickRecipe : public InTempDir {
protected:
    void SetUp() override { start_allegro_without_screen(); }
};

// The README's recipe, on a palette picture of odd width with more colours
// than 4 bits hold: without -compress None, ImageMagick's runs would cover
// the row padding.
TEST_F(ImageMagickRecipe, MakesAFileTheGameReads) {
    for (const char* command : {"convert rose: -resize 21x15! -colors 64 PNG8:picture.png",
                                "convert picture.png -compress None BMP3:picture.bmp",
                                "convert picture.png BMP3:compressed.bmp", "convert picture.png -depth 8 picture.ppm"})
        ASSERT_EQ(std::system(command), 0) << command;

    const Bytes made = read_data_file("picture.bmp", bmp_max_file_size);
    ASSERT_EQ(bmp_problem(made), "");
    // Loaded as palette indices, to compare the colours exactly.
    set_color_conversion(COLORCONV_NONE);
    PALETTE palette = {};
    BITMAP* image = image_from_bytes(made, palette);
    set_color_conversion(COLORCONV_TOTAL);
    ASSERT_EQ(bitmap_color_depth(image), 8);

    std::ifstream ppm("picture.ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    ppm >> magic >> width >> height >> max;
    ppm.get();
    ASSERT_EQ(magic + " " + std::to_string(max), "P6 255");
    ASSERT_EQ(image->w, width);
    ASSERT_EQ(image->h, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = ppm.get(), g = ppm.get(), b = ppm.get();
            const RGB& c = palette[getpixel(image, x, y)];
            ASSERT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{r >> 2, g >> 2, b >> 2})) << x << "," << y;
        }
    destroy_bitmap(image);

    EXPECT_EQ(bmp_problem(read_data_file("compressed.bmp", bmp_max_file_size)), outside);
}

}  // namespace
