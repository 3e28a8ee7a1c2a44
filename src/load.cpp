#include "load.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bmp_check.h"
#include "midi_check.h"

static_assert(midi_max_tracks == MIDI_TRACKS && midi_timer_ticks_per_second == TIMERS_PER_SECOND,
              "the tune check replays the library's player with the library's own numbers");

namespace {

// A read-only packfile over bytes in memory.
struct Reading {
    const Bytes& bytes;
    size_t at;
    size_t left() const { return bytes.size() - at; }
};

Reading& reading(void* userdata) { return *static_cast<Reading*>(userdata); }

int close_reading(void* userdata) {
    delete &reading(userdata);
    return 0;
}
int get_byte(void* userdata) {
    Reading& r = reading(userdata);
    return r.left() ? r.bytes[r.at++] : EOF;
}
int unget_byte(int c, void* userdata) {
    Reading& r = reading(userdata);
    if (r.at == 0) return EOF;
    --r.at;
    return c;
}
long read_bytes(void* p, long n, void* userdata) {
    Reading& r = reading(userdata);
    size_t count = std::min(size_t(std::max(n, 0L)), r.left());
    std::memcpy(p, r.bytes.data() + r.at, count);
    r.at += count;
    return long(count);
}
int put_nothing(int, void*) { return EOF; }
long write_nothing(const void*, long, void*) { return 0; }
// The library seeks only forward, by an offset from where it stands.
int skip_bytes(void* userdata, int offset) {
    Reading& r = reading(userdata);
    if (offset < 0 || size_t(offset) > r.left()) return -1;
    r.at += offset;
    return 0;
}
int at_end(void* userdata) { return reading(userdata).left() == 0; }
int no_error(void*) { return 0; }

const PACKFILE_VTABLE memory_vtable = {close_reading, get_byte,    unget_byte, read_bytes, put_nothing,
                                       write_nothing, skip_bytes, at_end,     no_error};

// Runs load on a packfile that reads bytes; returns what load returns.
template <class Load>
auto from_memory(const Bytes& bytes, Load load) {
    Reading* r = new Reading{bytes, 0};
    PACKFILE* f = pack_fopen_vtable(&memory_vtable, r);
    if (!f) {
        delete r;
        throw DataError("out of memory");
    }
    auto loaded = load(f);
    pack_fclose(f);
    return loaded;
}

// What load makes of bytes that pass their check, whose verdict is problem.
// Throws DataError with the problem, or with failure if the library loads nothing.
template <class Load>
auto checked_load(const Bytes& bytes, const std::string& problem, Load load, const char* failure) {
    if (!problem.empty()) throw DataError(problem);
    auto loaded = from_memory(bytes, load);
    if (!loaded) throw DataError(failure);
    return loaded;
}

// What from_bytes makes of the file name, read whole; a DataError then names the file.
template <class FromBytes>
auto load_file(const char* name, size_t max_size, FromBytes from_bytes) {
    const Bytes bytes = read_data_file(name, max_size);
    try {
        return from_bytes(bytes);
    } catch (const DataError& e) {
        throw DataError(std::string(name) + ": " + e.what());
    }
}

}  // namespace

BITMAP* image_from_bytes(const Bytes& bytes, RGB* palette) {
    return checked_load(bytes, bmp_problem(bytes), [palette](PACKFILE* f) { return load_bmp_pf(f, palette); },
                        "the library cannot load the image");
}

BITMAP* load_image(const char* name, RGB* palette) {
    return load_file(name, bmp_max_file_size, [palette](const Bytes& b) { return image_from_bytes(b, palette); });
}

MIDI* tune_from_bytes(const Bytes& bytes) {
    return checked_load(bytes, midi_problem(bytes), load_midi_pf, "the library cannot load the tune");
}

MIDI* load_tune(const char* name) {
    try {
        return load_file(name, midi_max_file_size, tune_from_bytes);
    } catch (const MissingFile&) {
        return nullptr;
    }
}
