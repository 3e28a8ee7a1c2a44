#include <allegro.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "camera.h"
#include "character.h"
#include "collision_map.h"
#include "fields.h"
#include "frame.h"
#include "load.h"
#include "motion.h"
#include "start.h"
#include "tile_map.h"
#include "view.h"

// Back to the text screen first, so that the message is seen.
[[noreturn]] static void stop(const std::string& why) {
    allegro_exit();
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// The SIGINT or SIGTERM that asked the game to end, or 0. The library's own
// handler would shut it down inside the signal, under the running frame loop;
// this one only records it, and main ends the game from ordinary code.
static volatile sig_atomic_t stop_signal = 0;

static void record_stop_signal(int number) { stop_signal = number; }

// Ends the game as the signal would have, had it found no handler: the shell
// then sees an interrupted program.
static void end_if_interrupted() {
    if (!stop_signal) return;
    const int number = stop_signal;
    allegro_exit();
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::exit(128 + number);
}

// What load gives from args; a data file it cannot use ends the game, with
// the file's name and the fault.
template <class Load, class... Args>
static auto or_stop(Load load, Args... args) {
    try {
        auto loaded = load(args...);
        end_if_interrupted();
        return loaded;
    } catch (const DataError& e) {
        stop(e.what());
    }
}

// Built in this order, before main. The info file is read here, so a bad one
// ends the program before any window opens.
Point camera = start_camera();
Character player = or_stop(start_player);
Motion fall_motion = start_fall();
Motion left_motion = start_walk();
Motion right_motion = start_walk();

MIDI* level_tune;
BITMAP* back_buffer;
BITMAP* tile_sheet_1;
BITMAP* tile_sheet_2;
BITMAP* tile_sheet_3;

// The game plays on without its tune; one it cannot use is named, with the fault.
static MIDI* tune_or_none(const char* name) {
    try {
        return load_tune(name);
    } catch (const DataError& e) {
        std::fprintf(stderr, "%s; playing without music\n", e.what());
        return nullptr;
    }
}

// The library's readkey, which also gives up when a stop signal comes: it
// looks at the key buffer and rests a millisecond, as the library's does.
static void read_key() {
    while (!keypressed()) {
        end_if_interrupted();
        rest(1);
    }
    readkey();
}

// allegro_init, with SIGINT and SIGTERM taken back from the library's
// handler; one ignored when the game started, as in a background job, stays
// ignored. Both are held back meanwhile, so one sent as the library starts
// (its window is already up) is recorded, not lost.
static int init_library() {
    const int stop_signals[] = {SIGINT, SIGTERM};
    struct sigaction before[2];
    sigset_t held, mask;
    sigemptyset(&held);
    for (int i = 0; i < 2; ++i) {
        sigaction(stop_signals[i], nullptr, &before[i]);
        sigaddset(&held, stop_signals[i]);
    }
    sigprocmask(SIG_BLOCK, &held, &mask);
    const int status = allegro_init();
    struct sigaction record = {};
    record.sa_handler = record_stop_signal;
    record.sa_flags = SA_RESTART;  // as the library's was: its calls and Xlib's go on
    sigemptyset(&record.sa_mask);
    for (int i = 0; i < 2; ++i)
        sigaction(stop_signals[i], before[i].sa_handler == SIG_IGN ? &before[i] : &record, nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return status;
}

// With the library's own reason; it gives none when it finds no display at all.
[[noreturn]] static void stop_library(const char* what) {
    stop(std::string(what) + ": " + (*allegro_error ? allegro_error : "no display or console to run on"));
}

int main(int, char**) {
    if (init_library() != 0) stop_library("cannot start the Allegro library");
    install_timer();
    if (install_keyboard() != 0) stop_library("no keyboard");
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT, view_width, view_height, 0, 0) != 0)
        stop_library("cannot set a 320 by 200 screen of 16-bit colour");
    install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, " ");  // the game plays on without sound

    PALETTE palette = {};  // the library converts through all 256 entries, even those a file leaves out
    level_tune = tune_or_none("level.mid");
    end_if_interrupted();
    player.sheet = or_stop(load_image, player.sheet_name, palette);
    back_buffer = or_stop(load_image, "splash.bmp", palette);
    tile_sheet_1 = or_stop(load_image, "bg1.bmp", palette);
    tile_sheet_2 = or_stop(load_image, "bg2.bmp", palette);
    tile_sheet_3 = or_stop(load_image, "bg3.bmp", palette);
    const TileMap layer_1 = or_stop(read_file<TileMap>, "map1.mif");
    const TileMap layer_2 = or_stop(read_file<TileMap>, "map2.mif");
    const TileMap layer_3 = or_stop(read_file<TileMap>, "map3.mif");
    const CollisionMap collision_map = or_stop(read_file<CollisionMap>, "colmap.mif");
    (void)layer_2;  // read like the others, never shown
    if (level_tune) play_midi(level_tune, 1);

    Actors actors{player, fall_motion, right_motion, left_motion, camera};
    while (!key[KEY_SPACE] && !stop_signal) {
        play_stages(actors, layer_3, collision_map, key[KEY_RIGHT], key[KEY_LEFT]);
        compose_frame(back_buffer, screen, camera, layer_1, tile_sheet_1, layer_3, tile_sheet_3, player);
    }

    end_if_interrupted();

    // Presses queued during play count here, so a player who pressed keys
    // before Space is not kept waiting.
    read_key();
    blit(back_buffer, screen, 0, 0, 0, 0, view_width, view_height);
    read_key();
    read_key();
    return 0;
}
END_OF_MAIN()
