// ground_contact, ground_snap and slope_offset on any layer, table and
// character, with tile types up to 99 and positions anywhere an int reaches.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fields.h"
#include "ground_rule.h"
#include "scratch.h"

namespace {

// The fuzzer's bytes taken one field at a time, little-endian; past their end
// every field is 0.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint32_t bytes(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(at < size ? data[at++] : 0) << 8 * i;
        return v;
    }
    int below(int bound) { return int(bytes(bound > 256 ? 2 : 1) % unsigned(bound)); }
};

// Objects to copy and fill, since the constructors only read files.
template <class Reader>
Reader blank(const std::string& digits) {
    return read_file<Reader>(write_input("blank.yif", digits.data(), digits.size()).c_str());
}

const TileMap* blank_layer;
const CollisionMap* blank_table;
const Character* blank_character;

void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    blank_layer = new TileMap(blank<TileMap>(std::string(220, '0')));
    blank_table = new CollisionMap(blank<CollisionMap>(std::string(162, '0')));
    std::string one_frame = "0001" + std::string(64, '0');
    write_input("blank.yif", one_frame.data(), one_frame.size());
    blank_character = new Character((scratch_dir() + "/blank").c_str(), 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    TileMap layer = *blank_layer;
    for (auto& column : layer.tiles)
        for (int& t : column) t = in.below(100);
    CollisionMap table = *blank_table;
    fill_table(table, [&in](int bound) { return in.below(bound); });
    Character c = *blank_character;
    c.x = int(in.bytes(4));
    c.y = int(in.bytes(4));
    c.foot_left_dx = in.below(10000);
    c.foot_right_dx = in.below(10000);
    c.foot_dy = in.below(10000);

    std::string broken = ground_rule_broken(layer, c, table);
    if (!broken.empty()) fail(broken);
    int t = in.below(100);
    if (t >= collision_types && slope_offset(c.x, c.foot_left_dx, table, t) != 0)
        fail("a slope offset for type " + std::to_string(t));
    return 0;
}
