// The picture the game should show, drawn without any display: the frame that
// compose_frame gives with the character at (x, y) and the camera where
// camera_follow leaves it, and the character's first frame cut from its sheet.
// Usage: render_frame DATA_DIR X Y FRAME.ppm SPRITE.ppm
#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "allegro_memory.h"
#include "camera.h"
#include "character.h"
#include "fields.h"
#include "load.h"
#include "start.h"
#include "tile_map.h"
#include "view.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "render_frame: %s\n", why.c_str());
    std::exit(1);
}

// Freed at the end, so that a leak checker finds nothing here.
using Bitmap = std::unique_ptr<BITMAP, void (*)(BITMAP*)>;

// As the game loads it, with a cleared palette.
Bitmap image(const char* name) {
    PALETTE palette = {};
    return Bitmap(load_image(name, palette), destroy_bitmap);
}

// 8 bits a channel as the library widens its 16-bit pixels.
void write_ppm(BITMAP* picture, const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (!out) fail(std::string(path) + ": cannot write");
    std::fprintf(out, "P6\n%d %d\n255\n", picture->w, picture->h);
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x) {
            int pixel = getpixel(picture, x, y);
            std::fputc(getr16(pixel), out);
            std::fputc(getg16(pixel), out);
            std::fputc(getb16(pixel), out);
        }
    if (std::fclose(out) != 0) fail(std::string(path) + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) fail("usage: render_frame DATA_DIR X Y FRAME.ppm SPRITE.ppm");
    if (chdir(argv[1]) != 0) fail(std::string(argv[1]) + ": cannot enter");
    try {
        Character player(player_base_name, std::atoi(argv[2]), std::atoi(argv[3]));
        start_allegro_without_screen();
        const Bitmap sheet = image(player.sheet_name);
        player.sheet = sheet.get();
        const Bitmap back_buffer = image("splash.bmp");
        const Bitmap tile_sheet_1 = image("bg1.bmp");
        const Bitmap tile_sheet_3 = image("bg3.bmp");
        const TileMap layer_1 = read_file<TileMap>("map1.mif");
        const TileMap layer_3 = read_file<TileMap>("map3.mif");

        Point camera = start_camera();
        camera_follow(camera, player);
        const Bitmap display(create_bitmap(view_width, view_height), destroy_bitmap);
        compose_frame(back_buffer.get(), display.get(), camera, layer_1, tile_sheet_1.get(), layer_3,
                      tile_sheet_3.get(), player);
        write_ppm(display.get(), argv[4]);

        const Bitmap sprite(create_bitmap(player.frame_width[0], player.frame_height[0]), destroy_bitmap);
        blit(player.sheet, sprite.get(), player.frame_src_x[0], player.frame_src_y[0], 0, 0, sprite->w, sprite->h);
        write_ppm(sprite.get(), argv[5]);
    } catch (const DataError& e) {
        fail(e.what());
    }
    return 0;
}
