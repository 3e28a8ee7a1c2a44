// The image check on any bytes, and the game's loader on whatever it lets through.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "allegro_memory.h"
#include "bmp_check.h"
#include "load.h"
#include "scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_allegro_without_screen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes bytes(data, data + size);
    if (!bmp_problem(bytes).empty()) return 0;
    keep(data, size);
    PALETTE palette = {};
    try {
        destroy_bitmap(image_from_bytes(bytes, palette));
    } catch (const DataError& e) {
        std::fprintf(stderr, "accepted, yet: %s\n", e.what());
        std::abort();
    }
    return 0;
}
