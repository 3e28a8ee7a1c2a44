#include "memory_sound.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "allegro_memory.h"

namespace {

// 8 kHz in buffers of 8 ms, at most four of them between two steps of the
// player (which come at least every 25 ms). Stereo, as the game's sound plays:
// the mixer's default, interpolating quality writes two channels even into a
// mono buffer, past its end.
constexpr int mix_rate = 8000;
constexpr int buffer_samples = 64;
constexpr long most_buffers = 4;
uint16_t mixed[2 * buffer_samples];

// The library's software mixer, into memory only. The digital side keeps
// no voices of its own: DIGMID takes them all.
constexpr int DIGI_MEMORY = AL_ID('M', 'E', 'M', 'O');
int no_input(int input) { return !input; }
int start_mixer(int, int voices) {
    digi_driver->voices = voices;
    return _mixer_init(2 * buffer_samples, mix_rate, TRUE, TRUE, &digi_driver->voices);
}
void stop_mixer(int) { _mixer_exit(); }

DIGI_DRIVER memory_digi = {
    DIGI_MEMORY, "", "", "Memory", 0, 0, MIXER_MAX_SFX, 0,
    no_input, start_mixer, stop_mixer, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    _mixer_init_voice, _mixer_release_voice, _mixer_start_voice, _mixer_stop_voice, _mixer_loop_voice,
    _mixer_get_position, _mixer_set_position,
    _mixer_get_volume, _mixer_set_volume, _mixer_ramp_volume, _mixer_stop_volume_ramp,
    _mixer_get_frequency, _mixer_set_frequency, _mixer_sweep_frequency, _mixer_stop_frequency_sweep,
    _mixer_get_pan, _mixer_set_pan, _mixer_sweep_pan, _mixer_stop_pan_sweep,
    _mixer_set_echo, _mixer_set_tremolo, _mixer_set_vibrato,
    0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// One thread does everything, so the mixer's lock need hold nothing.
void* one_lock() {
    static char lock;
    return &lock;
}
void no_locking(void*) {}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "memory_sound: %s\n", why.c_str());
    std::exit(1);
}

void install_memory_sound() {
    start_allegro_without_screen();
    // The system without a screen answers install_sound with empty driver
    // lists; without its answer, install_sound takes the lists below.
    static SYSTEM_DRIVER system = *system_driver;
    system.digi_drivers = system.midi_drivers = nullptr;
    system.create_mutex = one_lock;
    system.destroy_mutex = system.lock_mutex = system.unlock_mutex = no_locking;
    system_driver = &system;
    timer_driver = &SteppedTimer::driver;

    const char* patches = std::getenv("PATCHES");
    if (!patches) fail("PATCHES names no patch index (scripts/sound-config writes one)");
    // An override, so that no configuration file of the user's is read for it or written.
    const std::string config = std::string("[sound]\npatches = ") + patches + "\n";
    override_config_data(config.c_str(), int(config.size()));
    if (install_sound(DIGI_MEMORY, MIDI_DIGMID, nullptr) != 0) fail(std::string("no DIGMID: ") + allegro_error);
}

// A note may be held for hours of timer ticks: no product of them.
void mix_for(long ticks) {
    constexpr long ticks_per_buffer = long(TIMERS_PER_SECOND) * buffer_samples / mix_rate;
    const long buffers = std::min(most_buffers, ticks / ticks_per_buffer + 1);
    for (long i = 0; i < buffers; ++i) _mix_some_samples(uintptr_t(mixed), 0, TRUE);
}

}  // namespace

BEGIN_DIGI_DRIVER_LIST
{DIGI_MEMORY, &memory_digi, TRUE},
END_DIGI_DRIVER_LIST

BEGIN_MIDI_DRIVER_LIST
MIDI_DRIVER_DIGMID
END_MIDI_DRIVER_LIST

void play_in_memory(MIDI* tune, int steps) {
    static const bool installed = (install_memory_sound(), true);
    (void)installed;
    if (play_midi(tune, TRUE) != 0) fail("DIGMID cannot load the tune's patches");
    for (int step = 0; step < steps && SteppedTimer::player; ++step) {
        SteppedTimer::player();
        mix_for(SteppedTimer::next);
    }
    stop_midi();
}
