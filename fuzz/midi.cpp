// The tune check on any bytes, and on whatever it lets through the game's
// loader, then the library's player from the instrument scan to the end, and
// the tune's first steps played through DIGMID.
#include "library_fuzzer.h"
#include "load.h"
#include "memory_sound.h"
#include "midi_check.h"

// Each step covers at least 1/40 s of the tune: two seconds of it, at most.
constexpr int steps_played = 80;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return check_then_load(data, size, midi_problem, [](const Bytes& bytes) {
        MIDI* tune = tune_from_bytes(bytes);
        play_through(tune);
        play_in_memory(tune, steps_played);
        destroy_midi(tune);
    });
}
