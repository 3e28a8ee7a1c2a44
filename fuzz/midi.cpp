// The tune check on any bytes, and on whatever it lets through the game's
// loader, then the library's player from the instrument scan to the end.
#include "library_fuzzer.h"
#include "load.h"
#include "midi_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return check_then_load(data, size, midi_problem, [](const Bytes& bytes) {
        MIDI* tune = tune_from_bytes(bytes);
        play_through(tune);
        destroy_midi(tune);
    });
}
