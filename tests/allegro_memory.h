#ifndef ALLEGRO_MEMORY_H
#define ALLEGRO_MEMORY_H

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// The library without a screen: enough for memory bitmaps, images and tunes.
inline void start_allegro_without_screen() {
    static const bool started = [] {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(16);
        return true;
    }();
    (void)started;
}

// A timer that never fires: it takes note of the one callback the library
// installs, the MIDI player, and of the time it asks to be called again
// after, in timer ticks, so that the caller makes each call itself.
struct SteppedTimer {
    static inline void (*player)() = nullptr;
    static inline long next = 0;

    static int install(void (*proc)(), long speed) {
        if (player && proc != player) {
            std::fputs("a second timer callback, which nothing would call\n", stderr);
            std::abort();
        }
        player = proc;
        next = speed;
        return 0;
    }
    static void remove(void (*proc)()) {
        if (proc == player) player = nullptr;
    }
    static inline TIMER_DRIVER driver = {AL_ID('S', 'T', 'E', 'P'), "", "", "Stepped", nullptr, nullptr, install,
                                         remove, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// The library's player stepped through the whole of tune as its timer would
// call it, the instrument scan first: no sound card, and the player runs only
// here. Returns the time of its last step, in seconds, as the player counts
// it: the tune's length, at most a step of 1/40 s later.
inline double play_through(MIDI* tune) {
    TIMER_DRIVER* before = timer_driver;
    timer_driver = &SteppedTimer::driver;
    play_midi(tune, FALSE);
    long long played = 0;
    while (SteppedTimer::player) {
        SteppedTimer::player();
        if (SteppedTimer::player) played += SteppedTimer::next;
    }
    timer_driver = before;
    return double(played) / TIMERS_PER_SECOND;
}

#endif
