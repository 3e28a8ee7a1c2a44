// The image check on any bytes, and the game's loader on whatever it lets through.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bmp_check.h"
#include "load.h"
#include "scratch.h"

namespace {

// The library is not instrumented, so what it was given can be kept in
// BMP_ACCEPTED_DIR for a run under valgrind: the latest few thousand files.
void keep(const uint8_t* data, size_t size) {
    static const char* dir = std::getenv("BMP_ACCEPTED_DIR");
    static unsigned long kept = 0;
    if (!dir) return;
    if (kept == 0) std::filesystem::create_directories(dir);
    write_file(std::string(dir) + "/" + std::to_string(kept++ % 10000), data, size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(16);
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
