#include "midi_check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

// The library's loader copies the tracks as they stand, and its player, which
// runs on the library's timer, walks them with no bounds at all. The walk
// below follows the player's and refuses every read it would make outside a
// track. The player keeps its times in long: with 64 bits, none of the deltas
// and tempos let through here can overflow them.
static_assert(sizeof(long) >= 8, "the player's times would overflow");

namespace {

// Why the bytes are refused, thrown from wherever the walk finds it.
struct Refusal {
    std::string why;
};
[[noreturn]] void refuse(const std::string& why) { throw Refusal{why}; }

std::string text(long long v) { return std::to_string(v); }
std::string hex(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", v);
    return s;
}

bool tagged(const Bytes& b, size_t at, const char* tag) {
    return at <= b.size() && b.size() - at >= 4 && std::equal(tag, tag + 4, b.begin() + at);
}
constexpr int max_tracks = 32;                    // the library's MIDI_TRACKS
constexpr long timer_ticks_per_second = 1193181;  // and its TIMERS_PER_SECOND
constexpr int drum_channel = 9;
// No tune that a game loops lasts anywhere near this: 100000 beats are 14 hours
// at 120 beats a minute. Longer tracks come of the file format's largest delta
// times, up to 2^28 ticks each: days of silence, which the player counts out
// beat by beat.
constexpr uint64_t max_beats = 100000;

// What the walks learn of the whole tune.
struct Tune {
    unsigned divisions;  // ticks a beat
    bool lasts = false;  // some track takes time before it ends
    // By channel: notes 0 and 1 played, and bends below the centre.
    unsigned lowest_notes = 0, bends_down = 0;
};

// One track: bytes start to end of the file, read as the player reads them.
struct Track {
    const Bytes& b;
    size_t start, end;
    int number;
    size_t at = start, event_at = start;

    std::string here() const { return "track " + text(number) + ", byte " + text(event_at) + ": "; }
    [[noreturn]] void unended() const { refuse("track " + text(number) + " ends without an end-of-track event"); }
    unsigned char next(const char* what) {
        if (at == end) refuse(here() + what + " runs past the end of the track");
        return b[at++];
    }
    // A variable-length number. The file format allows four bytes, 28 bits:
    // a longer one would overflow the player's sums.
    uint32_t variable_length(const char* what) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = next(what);
            value = value << 7 | (c & 0x7F);
            if (!(c & 0x80)) return value;
        }
        refuse(here() + what + " runs on past four bytes");
    }
    void skip(uint32_t length, const char* what) {
        if (length > end - at) refuse(here() + what + " of " + text(length) + " bytes runs past the end of the track");
        at += length;
    }
};

void channel_event(Track& t, unsigned char status, Tune& tune) {
    const int kind = status >> 4, channel = status & 0x0F;
    unsigned char data[2] = {};
    for (int i = 0; i < (kind == 0xC || kind == 0xD ? 1 : 2); ++i)
        // A note, instrument or controller of 128 or more indexes past the player's tables.
        if ((data[i] = t.next("a channel event")) & 0x80)
            refuse(t.here() + "a channel event holds " + hex(data[i]) + " where a data byte of 0 to 127 belongs");
    if (kind == 0x9 && channel != drum_channel && data[0] < 2 && data[1] > 0) tune.lowest_notes |= 1u << channel;
    if (kind == 0xE && (data[0] | data[1] << 7) < 0x2000) tune.bends_down |= 1u << channel;
}

// Returns whether the event ends the track.
bool meta_event(Track& t, const Tune& tune) {
    const unsigned char type = t.next("a meta event");
    const uint32_t length = t.variable_length("the length of a meta event");
    const size_t data = t.at;
    t.skip(length, "a meta event");
    if (type == 0x51) {
        // The player reads three bytes of a tempo event whatever its length,
        // and ignores a tempo that gives it no timer ticks a tick.
        if (length < 3) refuse(t.here() + "a tempo event of " + text(length) + " bytes, where the player reads 3");
        const uint32_t tempo = big_endian(t.b, data, 3);
        if (tempo / 1000 * (timer_ticks_per_second / 1000) / tune.divisions == 0)
            refuse(t.here() + "a tempo of " + text(tempo) +
                   " microseconds a beat is too fast for the library's player");
    }
    return type == 0x2F;
}

// The player's walk from the first delta time to the end-of-track event,
// where it stops. It also reads the two bytes after a status byte whatever the
// event, and the byte after a lone data byte; as an end-of-track event always
// follows, those lie inside the track too.
void play(Track& t, Tune& tune) {
    unsigned char running = 0;  // the last channel event's status; the player keeps it over other events
    uint64_t ticks = 0;
    for (;;) {
        t.event_at = t.at;
        if (t.at == t.end) t.unended();
        ticks += t.variable_length("a delta time");
        t.event_at = t.at;
        if (t.at == t.end) t.unended();
        unsigned char status = t.b[t.at];
        if (status & 0x80) ++t.at;
        else if (running) status = running;
        else
            refuse(t.here() + "the data byte " + hex(status) +
                   " calls for running status, with no channel event before it");

        if (status < 0xF0) {
            running = status;
            channel_event(t, status, tune);
        } else if (status == 0xF0 || status == 0xF7) {
            t.skip(t.variable_length("the length of a system exclusive event"), "a system exclusive event");
        } else if (status != 0xFF) {
            refuse(t.here() + hex(status) + " is not an event a MIDI file may hold");
        } else if (meta_event(t, tune)) {
            break;
        }
    }
    if (ticks / tune.divisions > max_beats)
        refuse("track " + text(t.number) + " lasts " + text(ticks / tune.divisions) + " beats, more than the " +
               text(max_beats) + " allowed");
    tune.lasts = tune.lasts || ticks > 0;
}

// The instrument scan (load_patches), which runs whenever the tune starts,
// walks each track's whole chunk, past its end-of-track event too, with no
// bounds. It takes the first delta time for an event, so after a delta of
// more than one byte it misreads what follows, and it marks what it takes for
// instruments and drums in tables of 128. Replayed here, it must read only
// inside the track, mark nothing past its tables, and only ever move forward.
void scan(const Track& t) {
    const std::string misread = "track " + text(t.number) + " is misread by the library's instrument scan, which ";
    size_t p = t.start;
    auto at = [&](size_t i) {
        if (i >= t.end) refuse(misread + "reads past the end of the track");
        return t.b[i];
    };
    auto number = [&] {  // as the library has it, with no limit on its length
        unsigned long value = at(p) & 0x7F;
        while (at(p) & 0x80) value = (value << 7) + (at(++p) & 0x7F);
        ++p;
        return value;
    };
    auto mark = [&](const char* table) {
        if (at(p) > 127) refuse(misread + "marks " + table + " " + text(at(p)) + " in a table of 128");
    };
    unsigned char running = 0;
    while (p < t.end) {
        unsigned char event = t.b[p];
        if (event & 0x80) {
            ++p;
            if (event != 0xF0 && event != 0xF7 && event != 0xFF) running = event;
        } else {
            event = running;
        }
        switch (event >> 4) {
        case 0xC:
            mark("instrument");
            p += 1;
            break;
        case 0x9:
            if ((event & 0x0F) == drum_channel) mark("drum");
            p += 2;
            break;
        case 0x8: case 0xA: case 0xB: case 0xE: p += 2; break;
        case 0xD: p += 1; break;
        case 0xF:
            if (event == 0xF2) p += 2;
            else if (event == 0xF3) p += 1;
            else if (event == 0xF0 || event == 0xF7 || event == 0xFF) {
                if (event == 0xFF) ++p;
                const unsigned long length = number();
                if (length > LONG_MAX) refuse(misread + "jumps backwards");
                p += std::min<unsigned long>(length, t.end - p);
            }
            break;
        }
        if (p < t.end) number();
    }
}

// Where the standard MIDI file starts. The library looks for the RMID form
// type among a RIFF file's chunks, reading each chunk's size as it goes, and
// takes the file to start 8 bytes after it.
size_t start_of_tune(const Bytes& b) {
    if (!tagged(b, 0, "RIFF")) return 0;
    size_t at = 8;
    for (;;) {
        if (at >= b.size()) refuse("a RIFF file without an RMID chunk");
        if (!tagged(b, at, "RMID")) {
            if (b.size() - at < 8) refuse("a RIFF chunk is cut short");
            const uint32_t size = little_endian(b, at + 4, 4);
            at += 8;
            if (size > b.size() - at) refuse("a RIFF chunk runs past the end of the file");
            at += size;
        } else {
            return at + 12;
        }
    }
}

void check(const Bytes& b) {
    const size_t header = start_of_tune(b);
    if (!tagged(b, header, "MThd")) refuse("not a MIDI file");
    if (b.size() - header < 14) refuse("the header is cut short");
    // The library reads no length but this one, and takes the first track to follow.
    const uint32_t header_length = big_endian(b, header + 4, 4);
    if (header_length != 6)
        refuse("a header of " + text(header_length) + " bytes is not supported: the library reads 6");
    const uint32_t format = big_endian(b, header + 8, 2), tracks = big_endian(b, header + 10, 2);
    const uint32_t divisions = big_endian(b, header + 12, 2);
    if (format > 1) refuse("format " + text(format) + " is not supported: the library plays formats 0 and 1");
    if (tracks < 1 || tracks > max_tracks)
        refuse(text(tracks) + " tracks are not supported: the library plays 1 to " + text(max_tracks));
    // The player divides by it.
    if (divisions == 0) refuse("a time division of 0 ticks a beat");
    if (divisions & 0x8000)
        refuse("a time division in SMPTE frames is not supported: the library would take it for " + text(divisions) +
               " ticks a beat");

    Tune tune{divisions};
    size_t at = header + 14;
    for (int n = 1; n <= int(tracks); ++n) {
        if (b.size() - at < 8) refuse("the file ends before track " + text(n) + " of " + text(tracks));
        if (!tagged(b, at, "MTrk")) refuse("track " + text(n) + " does not start with MTrk");
        const uint32_t length = big_endian(b, at + 4, 4);
        at += 8;
        if (length > b.size() - at) refuse("track " + text(n) + " runs past the end of the file");
        Track track{b, at, at + length, n};
        play(track, tune);
        scan(track);
        at += length;
    }
    // At its end the player starts the tune again within the same call; a
    // tune that takes no time would keep it there for ever.
    if (!tune.lasts) refuse("the tune takes no time: every track ends where it starts");
    // Bent down, notes 0 and 1 become -1 and -2, which the library's DIGMID
    // driver looks up before the start of its frequency table.
    if (unsigned channels = tune.lowest_notes & tune.bends_down) {
        int channel = 0;
        while (!(channels >> channel & 1)) ++channel;
        refuse("channel " + text(channel + 1) +
               " bends notes 0 and 1 down, below what the library's DIGMID driver can play");
    }
}

}  // namespace

std::string midi_problem(const Bytes& b) {
    try {
        check(b);
    } catch (const Refusal& r) {
        return r.why;
    }
    return "";
}
