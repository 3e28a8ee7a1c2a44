// The tune check on any bytes, and on whatever it lets through the game's
// loader, then the library's player from the instrument scan to the end.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "allegro_memory.h"
#include "load.h"
#include "midi_check.h"
#include "scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_allegro_without_screen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes bytes(data, data + size);
    if (!midi_problem(bytes).empty()) return 0;
    keep(data, size);
    try {
        MIDI* tune = tune_from_bytes(bytes);
        play_through(tune);
        destroy_midi(tune);
    } catch (const DataError& e) {
        std::fprintf(stderr, "accepted, yet: %s\n", e.what());
        std::abort();
    }
    return 0;
}
