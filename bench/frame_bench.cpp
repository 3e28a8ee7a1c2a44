// Times one frame of the game against the library calls that no frame can do
// without, the play stages on their own, and the reading of the level files.
// Usage: frame_bench [benchmark flags] [data dir]
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bundled_play.h"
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

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "frame_bench: %s\n", why.c_str());
    std::exit(1);
}

// Through the game's own checked loader.
BITMAP* image(const char* name) {
    PALETTE palette = {};
    BITMAP* image = nullptr;
    try {
        image = load_image(name, palette);
    } catch (const DataError& e) {
        fail(e.what());
    }
    if (bitmap_color_depth(image) != 16) fail(std::string(name) + ": not converted to 16-bit colour");
    return image;
}

// What play_stages changes, so that a run can go back to where it started.
struct Snapshot {
    int x, y, ground;
    Motion fall_motion, left_motion, right_motion;
    Point camera;

    explicit Snapshot(const BundledPlay& p)
        : x(p.player.x), y(p.player.y), ground(p.player.ground), fall_motion(p.fall_motion),
          left_motion(p.left_motion), right_motion(p.right_motion), camera(p.camera) {}

    void restore(BundledPlay& p) const {
        p.player.x = x;
        p.player.y = y;
        p.player.ground = ground;
        p.fall_motion = fall_motion;
        p.left_motion = left_motion;
        p.right_motion = right_motion;
        p.camera = camera;
    }
};

// After this many frames a run goes back to its start, so that however long it
// runs the character stays on the level and every cycle draws the same frames.
constexpr int cycle_frames = 600;

// A walk holds Right for the first half of the cycle and Left for the second:
// off the plank, down to the ground, over its slopes and back.
struct Scenario {
    const char* name;
    bool walks;
    bool right_held(int frame) const { return walks && frame < cycle_frames / 2; }
    bool left_held(int frame) const { return walks && frame >= cycle_frames / 2; }
};

const Scenario scenarios[] = {{"walk", true}, {"rest", false}};

struct MaskedBlit {
    BITMAP* source;
    int source_x, source_y, x, y, width, height;
};

// The library calls of one frame: 30 tiles, the character, then the copy.
using FrameBlits = std::array<MaskedBlit, 31>;

class Bench {
public:
    // Reads the level from the working directory.
    Bench() {
        back_buffer_ = image("splash.bmp");
        tile_sheet_1_ = image("bg1.bmp");
        tile_sheet_3_ = image("bg3.bmp");
        play_.player.sheet = image(play_.player.sheet_name);
        display_ = create_bitmap_ex(16, view_width, view_height);
        if (!display_) fail("cannot create the 320 by 200 screen bitmap");

        // Starts where the character has landed on the plank below its start.
        for (int frame = 0; !play_.player.ground; ++frame) {
            if (frame == 1000) fail("the character finds no ground below its start");
            stages(false, false);
        }
        start_.emplace(play_);
        for (const Scenario& s : scenarios) record(s);
    }

    ~Bench() {
        for (BITMAP* b : {back_buffer_, display_, tile_sheet_1_, tile_sheet_3_, play_.player.sheet})
            destroy_bitmap(b);
    }

    void frames(benchmark::State& state, const Scenario& s, bool draw) {
        start_->restore(play_);
        int frame = 0;
        for (auto _ : state) {
            stages(s.right_held(frame), s.left_held(frame));
            if (draw) compose();
            if (++frame == cycle_frames) {
                state.PauseTiming();
                start_->restore(play_);
                frame = 0;
                state.ResumeTiming();
            }
        }
    }

    void floor(benchmark::State& state, const Scenario& s) {
        const std::vector<FrameBlits>& cycle = recorded_[s.name];
        size_t frame = 0;
        for (auto _ : state) {
            for (const MaskedBlit& b : cycle[frame])
                masked_blit(b.source, back_buffer_, b.source_x, b.source_y, b.x, b.y, b.width, b.height);
            blit(back_buffer_, display_, 0, 0, 0, 0, view_width, view_height);
            if (++frame == cycle.size()) frame = 0;
        }
    }

private:
    void stages(bool right, bool left) { play_.run(1, right, left); }

    void compose() {
        compose_frame(back_buffer_, display_, play_.camera, layer_1_, tile_sheet_1_, play_.layer_3,
                      tile_sheet_3_, play_.player);
    }

    // The calls that compose_frame makes, frame by frame over one cycle.
    void record(const Scenario& s) {
        std::vector<FrameBlits>& cycle = recorded_[s.name];
        start_->restore(play_);
        for (int frame = 0; frame < cycle_frames; ++frame) {
            stages(s.right_held(frame), s.left_held(frame));
            const Point& cam = play_.camera;
            if (cam.x < 0 || cam.y < 0 || cam.x / tile_size + 4 >= map_columns ||
                cam.y / tile_size + 2 >= map_rows)
                fail(std::string(s.name) + ": the view leaves the level");
            FrameBlits& blits = cycle.emplace_back();
            int i = 0;
            for (auto [layer, sheet] : {std::pair{&layer_1_, tile_sheet_1_}, {&play_.layer_3, tile_sheet_3_}})
                for (int cell = 0; cell < 15; ++cell) {
                    int column = cam.x / tile_size + cell % 5, row = cam.y / tile_size + cell / 5;
                    blits[i++] = {sheet, layer->tiles[column][row] * tile_size, 0,
                                  column * tile_size - cam.x, row * tile_size - cam.y, tile_size, tile_size};
                }
            const Character& p = play_.player;
            blits[i] = {p.sheet, p.frame_src_x[0], p.frame_src_y[0], p.x - cam.x, p.y - cam.y,
                        p.frame_width[0], p.frame_height[0]};
        }
    }

    BITMAP* back_buffer_;
    BITMAP* display_;
    BITMAP* tile_sheet_1_;
    BITMAP* tile_sheet_3_;
    const TileMap layer_1_ = read_file<TileMap>("map1.mif");
    BundledPlay play_{"."};
    std::optional<Snapshot> start_;
    std::map<std::string, std::vector<FrameBlits>> recorded_;
};

// What the game reads before it can start: the three layers, the collision
// table and the character, all from the working directory.
void startup(benchmark::State& state) {
    for (auto _ : state) {
        TileMap layer_1 = read_file<TileMap>("map1.mif");
        TileMap layer_2 = read_file<TileMap>("map2.mif");
        TileMap layer_3 = read_file<TileMap>("map3.mif");
        CollisionMap collision_map = read_file<CollisionMap>("colmap.mif");
        Character player = start_player();
        benchmark::DoNotOptimize(layer_1);
        benchmark::DoNotOptimize(layer_2);
        benchmark::DoNotOptimize(layer_3);
        benchmark::DoNotOptimize(collision_map);
        benchmark::DoNotOptimize(player);
    }
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Keeps each benchmark's fastest CPU time per iteration, in seconds: on a
// shared machine the fastest repetition is the one least disturbed.
class Summary : public benchmark::ConsoleReporter {
public:
    Summary() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            bool one_run = run.run_type == Run::RT_Iteration || run.aggregate_name == "min";
            if (!one_run || run.error_occurred || run.iterations == 0) continue;
            double seconds = run.cpu_accumulated_time / double(run.iterations);
            auto [it, fresh] = fastest_.emplace(run.run_name.function_name, seconds);
            if (!fresh && seconds < it->second) it->second = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print() const {
        std::printf("\nfastest CPU time per iteration (of the repetitions run):\n");
        for (const Scenario& s : scenarios) {
            std::string name = s.name;
            double frame = time("frame/" + name), floor = time("floor/" + name), stages = time("stages/" + name);
            if (!(frame > 0 && floor > 0 && stages > 0)) continue;  // filtered out
            std::printf("%s: frame %.1f us, floor %.1f us, stages %.1f ns\n", s.name, frame * 1e6,
                        floor * 1e6, stages * 1e9);
            std::printf("%s: frame / floor = %.3f (target <= 1.05), stages / frame = %.3f %% (target < 1 %%)\n",
                        s.name, frame / floor, 100 * stages / frame);
        }
        if (double startup = time("startup"); startup > 0)
            std::printf("startup: %.1f us (target < 1000 us)\n", startup * 1e6);
    }

private:
    double time(const std::string& name) const {
        auto it = fastest_.find(name);
        return it == fastest_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    }

    std::map<std::string, double> fastest_;
};

// Repetitions in random order, so that a disturbance of the shared machine
// spreads over all benchmarks instead of hitting one; flags given override.
std::vector<char*> with_default_flags(int argc, char** argv) {
    static char min_time[] = "--benchmark_min_time=0.1";
    static char repetitions[] = "--benchmark_repetitions=10";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args{argv[0], min_time, repetitions, interleaving, aggregates};
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    return args;
}

template <class Function>
benchmark::internal::Benchmark* add(const std::string& name, Function function) {
    return benchmark::RegisterBenchmark(name.c_str(), function)->ComputeStatistics("min", fastest);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = with_default_flags(argc, argv);
    argc = int(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (argc > 2) fail(std::string("unknown argument ") + argv[2]);
    const char* data_dir = argc == 2 ? argv[1] : DATA_DIR;
    if (chdir(data_dir) != 0) fail(std::string(data_dir) + ": " + std::strerror(errno));

    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) fail("cannot start the Allegro library");
    set_color_depth(16);
    try {
        Bench bench;
        for (const Scenario& s : scenarios) {
            std::string name = s.name;
            add("frame/" + name, [&bench, &s](benchmark::State& st) { bench.frames(st, s, true); })
                ->Unit(benchmark::kMicrosecond);
            add("floor/" + name, [&bench, &s](benchmark::State& st) { bench.floor(st, s); })
                ->Unit(benchmark::kMicrosecond);
            add("stages/" + name, [&bench, &s](benchmark::State& st) { bench.frames(st, s, false); });
        }
        add("startup", startup)->Unit(benchmark::kMicrosecond);
        Summary summary;
        benchmark::RunSpecifiedBenchmarks(&summary);
        summary.print();
    } catch (const DataError& e) {
        fail(e.what());
    }
    benchmark::Shutdown();
    return 0;
}
