// The image check on any bytes, and the game's loader on whatever it lets through.
#include "bmp_check.h"
#include "library_fuzzer.h"
#include "load.h"

#ifdef UNDER_VALGRIND
// Under valgrind a picture costs in proportion to its pixels, and the few
// large ones the fuzzer finds took most of a replay, though a large picture
// goes through the same library code as a small one. Their size refusals are
// the unit tests' to cover.
constexpr long long most_pixels_replayed = 100000;
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return check_then_load(data, size, bmp_problem, [](const Bytes& bytes) {
#ifdef UNDER_VALGRIND
        const BmpSize size = bmp_size(bytes);
        if (size.width * size.height > most_pixels_replayed) return;
#endif
        PALETTE palette = {};
        destroy_bitmap(image_from_bytes(bytes, palette));
    });
}
