#ifndef BUNDLED_PLAY_H
#define BUNDLED_PLAY_H

#include <filesystem>

#include "fields.h"
#include "frame.h"
#include "start.h"

// The bundled level's ground and the moving parts as the game builds them,
// for stepping play without a screen.
struct BundledPlay {
    explicit BundledPlay(const std::filesystem::path& level_dir)
        : layer_3(read_file<TileMap>((level_dir / "map3.mif").c_str())),
          collision_map(read_file<CollisionMap>((level_dir / "colmap.mif").c_str())),
          player(read_player(level_dir)) {}
    BundledPlay(const BundledPlay&) = delete;

    // Runs frames of play with the keys held as given.
    void run(int frames, bool right, bool left) {
        right_key = right;
        left_key = left;
        for (int i = 0; i < frames; ++i) play_stages(actors, layer_3, collision_map, right_key, left_key);
    }

    const TileMap layer_3;
    const CollisionMap collision_map;
    Character player;
    Motion fall_motion = start_fall();
    Motion left_motion = start_walk();
    Motion right_motion = start_walk();
    Point camera = start_camera();
    Actors actors{player, fall_motion, right_motion, left_motion, camera};
    volatile char right_key = 0, left_key = 0;

private:
    // The character reads its file from the working directory.
    static Character read_player(const std::filesystem::path& level_dir) {
        std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(level_dir);
        Character player = start_player();
        std::filesystem::current_path(home);
        return player;
    }
};

#endif
