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

// The library's player run over the whole of tune at once, as its own
// get_midi_length does, the instrument scan first: no sound card, and a timer
// that never fires, so the player runs only here. Returns the tune's length
// in whole seconds, as the player counts them.
inline int play_through(MIDI* tune) {
    static TIMER_DRIVER still = {0, "", "", "", nullptr, nullptr, [](void (*)(), long) { return 0; },
                                 [](void (*)()) {}, nullptr, nullptr, nullptr, nullptr, nullptr};
    TIMER_DRIVER* before = timer_driver;
    timer_driver = &still;
    int seconds = get_midi_length(tune);
    timer_driver = before;
    return seconds;
}

#endif
