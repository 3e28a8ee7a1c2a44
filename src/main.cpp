#include <allegro.h>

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
#include "tile_map.h"
#include "view.h"

// Back to the text screen first, so that the message is seen.
[[noreturn]] static void stop(const std::string& why) {
    allegro_exit();
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// What load gives from args; a data file it cannot use ends the game, with
// the file's name and the fault.
template <class Load, class... Args>
static auto or_stop(Load load, Args... args) {
    try {
        return load(args...);
    } catch (const DataError& e) {
        stop(e.what());
    }
}

// Built in this order, before main. The info file is read here, so a bad one
// ends the program before any window opens.
Point camera(100, 100);
Character player = or_stop([] { return Character("talvo", 200, 200); });
Motion fall_motion(1, 1, 0, 0, 30);
Motion left_motion(1, 2, 0, 0, 20);
Motion right_motion(1, 2, 0, 0, 20);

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

// With the library's own reason; it gives none when it finds no display at all.
[[noreturn]] static void stop_library(const char* what) {
    stop(std::string(what) + ": " + (*allegro_error ? allegro_error : "no display or console to run on"));
}

int main(int, char**) {
    if (allegro_init() != 0) stop_library("cannot start the Allegro library");
    install_timer();
    if (install_keyboard() != 0) stop_library("no keyboard");
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT, view_width, view_height, 0, 0) != 0)
        stop_library("cannot set a 320 by 200 screen of 16-bit colour");
    install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, " ");  // the game plays on without sound

    PALETTE palette = {};  // the library converts through all 256 entries, even those a file leaves out
    level_tune = tune_or_none("level.mid");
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
    while (!key[KEY_SPACE]) {
        play_stages(actors, layer_3, collision_map, key[KEY_RIGHT], key[KEY_LEFT]);
        compose_frame(back_buffer, screen, camera, layer_1, tile_sheet_1, layer_3, tile_sheet_3, player);
    }

    // Presses queued during play count here, so a player who pressed keys
    // before Space is not kept waiting.
    readkey();
    blit(back_buffer, screen, 0, 0, 0, 0, view_width, view_height);
    readkey();
    readkey();
    return 0;
}
END_OF_MAIN()
