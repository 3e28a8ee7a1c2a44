#ifndef ALLEGRO_MEMORY_H
#define ALLEGRO_MEMORY_H

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

// The library without a screen: enough for memory bitmaps and image loading.
inline void start_allegro_without_screen() {
    static const bool started = [] {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(16);
        return true;
    }();
    (void)started;
}

#endif
