#include "midi_check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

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
constexpr size_t tag_size = 4, chunk_header_size = 8;  // a chunk's tag, then its length in 4 bytes
constexpr uint32_t header_length = 6;                    // the only MThd length the library reads
constexpr size_t header_chunk_size = chunk_header_size + header_length;
constexpr uint32_t smpte_division = 0x8000;  // the flag of a time division in frames

constexpr unsigned char system_exclusive = 0xF0, escape = 0xF7, meta = 0xFF;
constexpr unsigned char song_position = 0xF2, song_select = 0xF3;
constexpr unsigned char end_of_track = 0x2F, tempo_change = 0x51;
// Channel events by their status's upper four bits.
constexpr int note_off = 0x8, note_on = 0x9, key_pressure = 0xA, control_change = 0xB, program_change = 0xC,
              channel_pressure = 0xD, pitch_bend = 0xE, system = 0xF;
constexpr unsigned char all_notes_off = 0x7B;  // and the four mode changes after it, which do the same
constexpr int bend_centre = 0x2000;
constexpr int drum_channel = 9;
constexpr int channels = 16;
// No tune that a game loops lasts anywhere near this: 100000 beats are 14 hours
// at 120 beats a minute. Longer tracks come of the file format's largest delta
// times, up to 2^28 ticks each: days of silence, which the player counts out
// beat by beat.
constexpr uint64_t max_beats = 100000;

// The data bytes after a status byte; a system exclusive or meta event's
// length follows instead.
int data_bytes(unsigned char status) {
    switch (status >> 4) {
    case note_off: case note_on: case key_pressure: case control_change: case pitch_bend: return 2;
    case program_change: case channel_pressure: return 1;
    case system: return status == song_position ? 2 : status == song_select ? 1 : 0;
    default: return 0;
    }
}

// Events that follow one another with no time between them: the player
// always takes them in the same step.
struct Burst {
    uint32_t delta;      // the ticks before the first
    uint32_t events = 0;
    uint32_t cost = 0;   // in plain events, by cost_of
    long new_speed = 0;  // the player's timer ticks a tick from its last tempo event, if any
};

// What the walks learn of the whole tune.
struct Tune {
    unsigned divisions;  // ticks a beat
    bool lasts = false;  // some track takes time before it ends
    // By channel: notes 0 and 1 played, and bends below the centre.
    unsigned lowest_notes = 0, bends_down = 0;
    std::vector<std::vector<Burst>> tracks = {};  // each ends with its end-of-track event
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

// What an event costs the player with DIGMID, in plain events such as a
// controller, a program change, a meta or system exclusive event (measured:
// see the README). A note goes through the synth, an all-notes-off through
// every note of its channel.
constexpr uint32_t plain_cost = 1, note_cost = 8, all_notes_off_cost = 32;
uint32_t cost_of(int kind, unsigned char data) {
    if (kind == note_on || kind == note_off) return note_cost;
    return kind == control_change && data >= all_notes_off ? all_notes_off_cost : plain_cost;
}

// Returns the event's cost.
uint32_t channel_event(Track& t, unsigned char status, Tune& tune) {
    const int kind = status >> 4, channel = status & 0x0F;
    unsigned char data[2] = {};
    for (int i = 0; i < data_bytes(status); ++i)
        // A note, instrument or controller of 128 or more indexes past the player's tables.
        if ((data[i] = t.next("a channel event")) & 0x80)
            refuse(t.here() + "a channel event holds " + hex(data[i]) + " where a data byte of 0 to 127 belongs");
    if (kind == note_on && channel != drum_channel && data[0] < 2 && data[1] > 0) tune.lowest_notes |= 1u << channel;
    if (kind == pitch_bend && (data[0] | data[1] << 7) < bend_centre) tune.bends_down |= 1u << channel;
    return cost_of(kind, data[0]);
}

// The player's timer ticks a MIDI tick for a tempo in microseconds a beat, as
// it works them out.
long timer_ticks_a_tick(uint32_t tempo, unsigned divisions) {
    return long(tempo / 1000) * (midi_timer_ticks_per_second / 1000) / long(divisions);
}

// Returns whether the event ends the track.
bool meta_event(Track& t, const Tune& tune, Burst& burst) {
    const unsigned char type = t.next("a meta event");
    const uint32_t length = t.variable_length("the length of a meta event");
    const size_t data = t.at;
    t.skip(length, "a meta event");
    if (type == tempo_change) {
        // The player reads three bytes of a tempo event whatever its length,
        // and ignores a tempo that gives it no timer ticks a tick.
        if (length < 3) refuse(t.here() + "a tempo event of " + text(length) + " bytes, where the player reads 3");
        const uint32_t tempo = big_endian(t.b, data, 3);
        burst.new_speed = timer_ticks_a_tick(tempo, tune.divisions);
        if (burst.new_speed == 0)
            refuse(t.here() + "a tempo of " + text(tempo) +
                   " microseconds a beat is too fast for the library's player");
    }
    return type == end_of_track;
}

// The player's walk from the first delta time to the end-of-track event,
// where it stops. It also reads the two bytes after a status byte whatever the
// event, and the byte after a lone data byte; as an end-of-track event always
// follows, those lie inside the track too.
// It gathers the track's events in bursts for the replay of the player's steps.
void play(Track& t, Tune& tune) {
    unsigned char running = 0;  // the last channel event's status; the player keeps it over other events
    uint64_t ticks = 0;
    std::vector<Burst>& bursts = tune.tracks.emplace_back();
    for (;;) {
        t.event_at = t.at;
        if (t.at == t.end) t.unended();
        const uint32_t delta = t.variable_length("a delta time");
        ticks += delta;
        if (bursts.empty() || delta > 0) bursts.push_back({delta});
        Burst& burst = bursts.back();
        ++burst.events;
        t.event_at = t.at;
        if (t.at == t.end) t.unended();
        unsigned char status = t.b[t.at];
        if (status & 0x80) ++t.at;
        else if (running) status = running;
        else
            refuse(t.here() + "the data byte " + hex(status) +
                   " calls for running status, with no channel event before it");

        if (status < system_exclusive) {
            running = status;
            burst.cost += channel_event(t, status, tune);
            continue;
        }
        burst.cost += plain_cost;
        if (status == system_exclusive || status == escape) {
            t.skip(t.variable_length("the length of a system exclusive event"), "a system exclusive event");
        } else if (status != meta) {
            refuse(t.here() + hex(status) + " is not an event a MIDI file may hold");
        } else if (meta_event(t, tune, burst)) {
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
            if (event != system_exclusive && event != escape && event != meta) running = event;
        } else {
            event = running;
        }
        if (event >> 4 == program_change) mark("instrument");
        if (event >> 4 == note_on && (event & 0x0F) == drum_channel) mark("drum");
        if (event == system_exclusive || event == escape || event == meta) {
            if (event == meta) ++p;
            const unsigned long length = number();
            if (length > LONG_MAX) refuse(misread + "jumps backwards");
            p += std::min<unsigned long>(length, t.end - p);
        } else {
            p += data_bytes(event);
        }
        if (p < t.end) number();
    }
}

// The most a step of the player may cost. A plain event took it up to 11 ns,
// so these take 2.2 ms of a step of 25 ms: under a tenth of a core.
constexpr uint64_t max_step_cost = 200000;

// A step of the library's player, its work by cost_of.
struct Step {
    long at = 0;  // timer ticks into the tune
    uint64_t events = 0, cost = 0;
    bool loops = false;  // where the tune ends and starts again
};

// The player's steps replayed, as the library's timer makes them: each step
// takes, track by track, every event whose time has come, and only then
// applies the step's last tempo change to the tracks' times, in whole timer
// ticks a tick. The next step is due when the next event is, but no sooner
// than a fortieth of a second later. At the end of the tune, the player turns
// every channel's notes off and starts the tune again within the same step,
// taking the events at its start with those at its end; each pass is then
// the same as the first. Reads the bursts of tune; returns its heaviest step.
Step heaviest_step(const Tune& tune) {
    constexpr long shortest_step = midi_timer_ticks_per_second / 40;
    long speed = midi_timer_ticks_per_second / 2 / tune.divisions;  // timer ticks a tick, at 120 beats a minute
    struct Playing {
        const std::vector<Burst>& bursts;
        size_t next;
        long timer;  // until the next burst is due
        bool live() const { return next < bursts.size(); }
    };
    std::vector<Playing> tracks;
    for (const std::vector<Burst>& bursts : tune.tracks) tracks.push_back({bursts, 0, bursts[0].delta * speed});
    Step start, heaviest, now;
    long length = 0;  // of the step that comes to now
    for (;;) {
        long new_speed = 0;
        for (Playing& t : tracks) {
            if (!t.live()) continue;
            for (t.timer -= length; t.timer <= 0 && t.live();) {
                const Burst& burst = t.bursts[t.next++];
                now.events += burst.events;
                now.cost += burst.cost;
                if (burst.new_speed) new_speed = burst.new_speed;
                if (t.live()) t.timer += t.bursts[t.next].delta * speed;
            }
        }
        if (new_speed) {
            for (Playing& t : tracks) t.timer = t.timer / speed * new_speed;
            speed = new_speed;
        }
        length = LONG_MAX;
        for (const Playing& t : tracks)
            if (t.live()) length = std::min(length, t.timer);
        if (length == LONG_MAX) break;
        if (now.at == 0) start = now;
        if (now.cost > heaviest.cost) heaviest = now;
        length = std::max(length, shortest_step);
        now = {now.at + length};
    }
    now.events += start.events;
    now.cost += start.cost + channels * all_notes_off_cost;
    now.loops = true;
    return now.cost > heaviest.cost ? now : heaviest;
}

std::string seconds(long timer_ticks) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", double(timer_ticks) / midi_timer_ticks_per_second);
    return s;
}

// Where the standard MIDI file starts. The library looks for the RMID form
// type among a RIFF file's chunks, reading each chunk's size as it goes, and
// takes the file to start after the form type and the header of the chunk
// after it, which it skips unread.
size_t start_of_tune(const Bytes& b) {
    if (!tagged(b, 0, "RIFF")) return 0;
    size_t at = chunk_header_size;
    for (;;) {
        if (at >= b.size()) refuse("a RIFF file without an RMID chunk");
        if (!tagged(b, at, "RMID")) {
            if (b.size() - at < chunk_header_size) refuse("a RIFF chunk is cut short");
            const uint32_t size = little_endian(b, at + tag_size, 4);
            at += chunk_header_size;
            if (size > b.size() - at) refuse("a RIFF chunk runs past the end of the file");
            at += size;
        } else {
            return at + tag_size + chunk_header_size;
        }
    }
}

void check(const Bytes& b) {
    const size_t header = start_of_tune(b);
    if (!tagged(b, header, "MThd")) refuse("not a MIDI file");
    if (b.size() - header < header_chunk_size) refuse("the header is cut short");
    // The library reads no length but this one, and takes the first track to follow.
    const uint32_t length = big_endian(b, header + tag_size, 4);
    if (length != header_length)
        refuse("a header of " + text(length) + " bytes is not supported: the library reads " + text(header_length));
    const size_t fields = header + chunk_header_size;
    const uint32_t format = big_endian(b, fields, 2), tracks = big_endian(b, fields + 2, 2);
    const uint32_t divisions = big_endian(b, fields + 4, 2);
    if (format > 1) refuse("format " + text(format) + " is not supported: the library plays formats 0 and 1");
    if (tracks < 1 || tracks > midi_max_tracks)
        refuse(text(tracks) + " tracks are not supported: the library plays 1 to " + text(midi_max_tracks));
    // The player divides by it.
    if (divisions == 0) refuse("a time division of 0 ticks a beat");
    if (divisions & smpte_division)
        refuse("a time division in SMPTE frames is not supported: the library would take it for " + text(divisions) +
               " ticks a beat");

    Tune tune{divisions};
    size_t at = header + header_chunk_size;
    for (int n = 1; n <= int(tracks); ++n) {
        if (b.size() - at < chunk_header_size) refuse("the file ends before track " + text(n) + " of " + text(tracks));
        if (!tagged(b, at, "MTrk")) refuse("track " + text(n) + " does not start with MTrk");
        const uint32_t track_length = big_endian(b, at + tag_size, 4);
        at += chunk_header_size;
        if (track_length > b.size() - at) refuse("track " + text(n) + " runs past the end of the file");
        Track track{b, at, at + track_length, n};
        play(track, tune);
        scan(track);
        at += track_length;
    }
    // At its end the player starts the tune again within the same call; a
    // tune that takes no time would keep it there for ever.
    if (!tune.lasts) refuse("the tune takes no time: every track ends where it starts");
    // A step that costs the player more than its share of the timer thread
    // holds the timer back, and with it the end of the game, which waits for
    // the timer to stop the tune.
    const Step step = heaviest_step(tune);
    if (step.cost > max_step_cost)
        refuse("the player's step at " + seconds(step.at) + " s" + (step.loops ? ", where the tune starts again," : "") +
               " handles " + text(step.events) + " events, which cost as much as " + text(step.cost) +
               " plain ones, more than the " + text(max_step_cost) + " it has time for");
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
