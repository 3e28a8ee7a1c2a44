#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bmp_check.h"
#include "camera.h"
#include "character.h"
#include "collision_map.h"
#include "fields.h"
#include "frame.h"
#include "motion.h"
#include "tile_map.h"
#include "view.h"

// Back to the text screen first, so that the message is seen.
[[noreturn]] static void stop(const std::string& why) {
    allegro_exit();
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// The info file is read before main runs: a bad one ends the program here,
// before any window opens.
static Character make_player() {
    try {
        return Character("talvo", 200, 200);
    } catch (const DataError& e) {
        stop(e.what());
    }
}

// Built in this order, before main.
Point camera(100, 100);
Character player = make_player();
Motion fall_motion(1, 1, 0, 0, 30);
Motion left_motion(1, 2, 0, 0, 20);
Motion right_motion(1, 2, 0, 0, 20);

MIDI* level_tune;
BITMAP* back_buffer;
BITMAP* tile_sheet_1;
BITMAP* tile_sheet_2;
BITMAP* tile_sheet_3;

// With the library's own reason; it gives none when it finds no display at all.
[[noreturn]] static void stop_library(const char* what) {
    stop(std::string(what) + ": " + (*allegro_error ? allegro_error : "no display or console to run on"));
}

// The library's loader trusts the file's header, so it is checked first.
static BITMAP* load_image(const char* name, PALETTE palette) {
    std::string problem = bmp_problem(name);
    if (!problem.empty()) stop(std::string(name) + ": " + problem);
    BITMAP* image = load_bmp(name, palette);
    if (!image) stop(std::string(name) + ": cannot load the image");
    return image;
}

template <class Reader>
static Reader read_data(const char* name) {
    try {
        return read_file<Reader>(name);
    } catch (const DataError& e) {
        stop(e.what());
    }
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
    level_tune = load_midi("level.mid");  // the game plays on without its tune
    player.sheet = load_image(player.sheet_name, palette);
    back_buffer = load_image("splash.bmp", palette);
    tile_sheet_1 = load_image("bg1.bmp", palette);
    tile_sheet_2 = load_image("bg2.bmp", palette);
    tile_sheet_3 = load_image("bg3.bmp", palette);
    const TileMap layer_1 = read_data<TileMap>("map1.mif");
    const TileMap layer_2 = read_data<TileMap>("map2.mif");
    const TileMap layer_3 = read_data<TileMap>("map3.mif");
    const CollisionMap collision_map = read_data<CollisionMap>("colmap.mif");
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
