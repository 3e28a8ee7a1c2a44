// bmp_problem on any bytes, and the library's loader on whatever it lets through.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bmp_check.h"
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
    std::string path = write_input("in.bmp", data, size);
    if (!bmp_problem(path.c_str()).empty()) return 0;
    keep(data, size);
    PALETTE palette = {};
    BITMAP* image = load_bmp(path.c_str(), palette);
    if (!image) {
        std::fprintf(stderr, "accepted, yet the library does not load it\n");
        std::abort();
    }
    destroy_bitmap(image);
    return 0;
}
