// The image check on any bytes, and the game's loader on whatever it lets through.
#include "bmp_check.h"
#include "library_fuzzer.h"
#include "load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return check_then_load(data, size, bmp_problem, [](const Bytes& bytes) {
        PALETTE palette = {};
        destroy_bitmap(image_from_bytes(bytes, palette));
    });
}
