#ifndef ALLEGRO_MEMORY_H
#define ALLEGRO_MEMORY_H

#include <allegro.h>

#include <cerrno>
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

// The library's player stepped through the whole of tune as its timer would
// call it, the instrument scan first: no sound card, and a timer that only
// takes note of the player and of the time it asks for next, so the player
// runs only here. Returns the time of its last step, in seconds, as the
// player counts it: the tune's length, at most a step of 1/40 s later.
inline double play_through(MIDI* tune) {
    static void (*player)() = nullptr;
    static long next = 0;
    static TIMER_DRIVER stepped = {0, "", "", "", nullptr, nullptr,
                                   [](void (*proc)(), long speed) {
                                       player = proc;
                                       next = speed;
                                       return 0;
                                   },
                                   [](void (*)()) { player = nullptr; }, nullptr, nullptr, nullptr, nullptr, nullptr};
    TIMER_DRIVER* before = timer_driver;
    timer_driver = &stepped;
    play_midi(tune, FALSE);
    long long played = 0;
    while (player) {
        player();
        if (player) played += next;
    }
    timer_driver = before;
    return double(played) / TIMERS_PER_SECOND;
}

#endif
