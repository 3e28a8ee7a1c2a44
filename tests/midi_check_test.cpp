// The tune check on crafted tunes, and the library's own loader and player on
// the tunes it lets through.
#include "midi_check.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "allegro_memory.h"
#include "load.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;

std::string big_endian(uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += char(v >> 8 * i & 0xFF);
    return s;
}
std::string chunk(const std::string& tag, const std::string& body) { return tag + big_endian(body.size(), 4) + body; }

// A standard MIDI file of these tracks' events: format 0 for one track, 1 for more.
std::string tune(const std::vector<std::string>& tracks, int division = 96) {
    std::string file = chunk("MThd", big_endian(tracks.size() > 1, 2) + big_endian(tracks.size(), 2) +
                                         big_endian(division, 2));
    for (const std::string& t : tracks) file += chunk("MTrk", t);
    return file;
}

// Events, each after its delta time, at 96 ticks a beat.
const std::string end_event = "\xFF\x2F\0"s;
const std::string end_of_track = "\0"s + end_event;
const std::string middle_c = "\0\x90\x3C\x40" "\x60\x80\x3C\0"s;  // a beat long
const std::string long_c = "\0\x90\x3C\x40" "\x83\0\x80\x3C\0"s;    // four beats
std::string tempo(uint32_t microseconds_a_beat) { return "\0\xFF\x51\x03"s + big_endian(microseconds_a_beat, 3); }
const std::string one_note = tune({middle_c + end_of_track});

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Refused {
    const char* why;
    std::string file;
    const char* reason;
};

TEST(MidiCheck, RefusesWhatTheLibraryCannotTakeSafely) {
    const std::string header = one_note.substr(0, 14);
    const Refused cases[] = {
        // These three crashed the game, with no sound card at all.
        {"a meta event running past its track", tune({"\0\xFF\x01\x8F\xFF\xFF\x7F"s}),
         "track 1, byte 23: a meta event of 33554431 bytes runs past the end of the track"},
        {"division 0", tune({middle_c + end_of_track}, 0), "a time division of 0 ticks a beat"},
        {"no end of track", tune({"\0\x90\x3C\x40"s}), "track 1 ends without an end-of-track event"},

        {"empty file", "", "not a MIDI file"},
        {"another format", "RIFX" + one_note, "not a MIDI file"},
        {"header cut short", header.substr(0, 13), "the header is cut short"},
        {"header of 8 bytes", chunk("MThd", header.substr(8) + "\0\0"s) + one_note.substr(14),
         "a header of 8 bytes is not supported: the library reads 6"},
        {"format 2", "MThd\0\0\0\6\0\2\0\1\0\x60"s + one_note.substr(14),
         "format 2 is not supported: the library plays formats 0 and 1"},
        {"no tracks", "MThd\0\0\0\6\0\1\0\0\0\x60"s, "0 tracks are not supported: the library plays 1 to 32"},
        {"33 tracks", tune(std::vector<std::string>(33, middle_c + end_of_track)),
         "33 tracks are not supported: the library plays 1 to 32"},
        // 25 frames a second, 40 ticks a frame.
        {"SMPTE time", tune({middle_c + end_of_track}, 0xE728),
         "a time division in SMPTE frames is not supported: the library would take it for 59176 ticks a beat"},
        {"fewer tracks than the header says", tune({middle_c + end_of_track, middle_c + end_of_track}).substr(0, 37),
         "the file ends before track 2 of 2"},
        {"a track cut short", one_note.substr(0, one_note.size() - 1), "track 1 runs past the end of the file"},
        {"another chunk for a track", header + chunk("XFIH", middle_c + end_of_track),
         "track 1 does not start with MTrk"},
        {"an empty track", tune({""}), "track 1 ends without an end-of-track event"},
        {"an end-of-track event cut short", tune({middle_c + "\0\xFF\x2F"s}),
         "track 1, byte 31: the length of a meta event runs past the end of the track"},
        // The player would add its bits up for ever.
        {"a delta time that never ends", tune({"\x80\x80\x80\x80\x80\x80\x80\x80"s + end_of_track}),
         "track 1, byte 22: a delta time runs on past four bytes"},
        {"a delta time at the end of the track", tune({middle_c + "\x81"s}),
         "track 1, byte 30: a delta time runs past the end of the track"},
        {"a meta length of five bytes", tune({"\0\xFF\x01\x81\x80\x80\x80\x00"s + end_of_track}),
         "track 1, byte 23: the length of a meta event runs on past four bytes"},
        {"a system exclusive event past its track", tune({"\0\xF0\x10\x7E\x7F\xF7"s + end_of_track}),
         "track 1, byte 23: a system exclusive event of 16 bytes runs past the end of the track"},
        {"a note cut short", tune({"\0\x90\x3C"s}), "track 1, byte 23: a channel event runs past the end of the track"},
        // Notes index the player's table of 128.
        {"a note of 200", tune({"\0\x90\xC8\x40"s + end_of_track}),
         "track 1, byte 23: a channel event holds 0xC8 where a data byte of 0 to 127 belongs"},
        {"a status byte inside a note", tune({"\0\x90\x3C\x90\x3C\x40"s + end_of_track}),
         "track 1, byte 23: a channel event holds 0x90 where a data byte of 0 to 127 belongs"},
        {"running status first", tune({"\0\x3C\x40"s + end_of_track}),
         "track 1, byte 23: the data byte 0x3C calls for running status, with no channel event before it"},
        {"running status after a meta event only", tune({"\0\xFF\x01\x01x" "\0\x3C\x40"s + end_of_track}),
         "track 1, byte 28: the data byte 0x3C calls for running status, with no channel event before it"},
        {"a system message", tune({"\0\xF2\x01\x02"s + end_of_track}),
         "track 1, byte 23: 0xF2 is not an event a MIDI file may hold"},
        // The player reads three bytes whatever the length.
        {"a tempo event of 2 bytes", tune({"\0\xFF\x51\x02\x07\xA1"s + middle_c + end_of_track}),
         "track 1, byte 23: a tempo event of 2 bytes, where the player reads 3"},
        {"tempo 0", tune({tempo(0) + middle_c + end_of_track}),
         "track 1, byte 23: a tempo of 0 microseconds a beat is too fast for the library's player"},
        {"a tempo faster than the timer at a fine division", tune({tempo(20000) + middle_c + end_of_track}, 30000),
         "track 1, byte 23: a tempo of 20000 microseconds a beat is too fast for the library's player"},
        // The player would start it again and again in one call.
        {"a tune that takes no time", tune({end_of_track, "\0\x90\x3C\x40" "\0\x80\x3C\0"s + end_of_track}),
         "the tune takes no time: every track ends where it starts"},
        {"days of silence", tune({"\xFF\xFF\xFF\x7F"s + end_event}),
         "track 1 lasts 2796202 beats, more than the 100000 allowed"},
        // A first delta time of three bytes makes the scan take 0xC0 for a
        // program change, and 0x80 for its instrument.
        {"a rest the instrument scan misreads", tune({"\xC0\x80\x00"s + end_event}),
         "track 1 is misread by the library's instrument scan, which marks instrument 128 in a table of 128"},
        {"a program change after the end of track", tune({middle_c + end_of_track + "\0\xC0"s}),
         "track 1 is misread by the library's instrument scan, which reads past the end of the track"},
        {"a drum after the end of track", tune({middle_c + end_of_track + "\0\x99\xFF\x40"s}),
         "track 1 is misread by the library's instrument scan, which marks drum 255 in a table of 128"},
        {"a meta event cut short after the end of track", tune({middle_c + end_of_track + "\0\xFF"s}),
         "track 1 is misread by the library's instrument scan, which reads past the end of the track"},
        // Read as -12, the length takes the scan back to the same event for ever.
        {"a length that wraps round after the end of track",
         tune({middle_c + end_of_track + "\0\xF0\x81\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x74"s}),
         "track 1 is misread by the library's instrument scan, which jumps backwards"},
        {"the lowest note bent down", tune({"\0\xE3\0\x30" "\0\x93\x01\x40" "\x60\x83\x01\0"s + end_of_track}),
         "channel 4 bends notes 0 and 1 down, below what the library's DIGMID driver can play"},
        {"RIFF chunks, none of them RMID", "RIFF\x0C\0\0\0JUNK\4\0\0\0abcd"s, "a RIFF file without an RMID chunk"},
        // The library takes the form type for a chunk, and the next chunk's name for its size.
        {"a WAVE file", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"s + std::string(16, '\1'),
         "a RIFF chunk runs past the end of the file"},
        {"a RIFF chunk cut short", "RIFF\x0C\0\0\0JUNK\1\0"s, "a RIFF chunk is cut short"},
        {"an RMID form cut short", "RIFF\x10\0\0\0RMIDdata"s, "not a MIDI file"},
    };
    for (const Refused& c : cases) EXPECT_EQ(midi_problem(bytes(c.file)), c.reason) << c.why;
}

std::string little_endian(uint32_t v) {
    std::string s = big_endian(v, 4);
    return {s.rbegin(), s.rend()};
}
std::string rmid(const std::string& file) {
    return "RIFF" + little_endian(12 + file.size()) + "RMID" + "data" + little_endian(file.size()) + file;
}

struct Accepted {
    const char* why;
    std::string file;
    double seconds;  // as written
};

class AcceptedTune : public InTempDir {
protected:
    AcceptedTune() { start_allegro_without_screen(); }

    // That the library's own loader gives from the file what the game's loaders
    // give from its bytes, and that the player goes through it in about its length.
    static void plays(const std::string& file, double seconds) {
        ASSERT_EQ(midi_problem(bytes(file)), "");
        write_file("tune.mid", file);
        MIDI* by_library = load_midi("tune.mid");
        ASSERT_NE(by_library, nullptr);
        for (MIDI* loaded : {tune_from_bytes(bytes(file)), load_tune("tune.mid")}) {
            EXPECT_EQ(loaded->divisions, by_library->divisions);
            for (int t = 0; t < MIDI_TRACKS; ++t) {
                const unsigned char* data = loaded->track[t].data;
                EXPECT_EQ(std::string(data, data + loaded->track[t].len),
                          std::string(by_library->track[t].data, by_library->track[t].data + by_library->track[t].len))
                    << "track " << t;
            }
            // The player's ticks are whole timer ticks a MIDI tick, so it runs
            // a little fast: by 1.13 % at 32767 ticks a beat, by 0.11 % at
            // most in the other cases. It sees the end at its next step.
            EXPECT_NEAR(play_through(loaded), seconds, seconds * 0.012 + 1.0 / 40);
            destroy_midi(loaded);
        }
        destroy_midi(by_library);
    }
};

TEST_F(AcceptedTune, OrdinaryTunesLoadAndPlayThrough) {
    const std::string texts = "\0\xFF\x01\x05notes" "\0\xFF\x02\x03(c)" "\0\xFF\x03\x08Sp\xC3\xA9" "cial"
                              "\0\xFF\x04\x05piano" "\0\xFF\x05\x03la!" "\0\xFF\x06\x05verse" "\0\xFF\x07\x03" "cue"s;
    const std::string settings = "\0\xFF\x20\x01\x00" "\0\xFF\x21\x01\x00" "\0\xFF\x54\x05\x60\0\0\0\0"
                                 "\0\xFF\x58\x04\x04\x02\x18\x08" "\0\xFF\x59\x02\xFE\x00"
                                 "\0\xFF\x7F\x03\x00\x00\x41"s;
    const std::string chords = "\0\x90\x3C\x40" "\0\x40\x40" "\0\x43\x40" "\x83\0\x3C\0" "\0\x40\0" "\0\x43\0"s;
    const std::string controls = "\0\xC0\x05" "\0\xB0\x07\x64" "\0\xE0\0\x40" "\0\xD0\x20" "\0\xA0\x3C\x10"s;
    std::vector<std::string> many(32, middle_c + end_of_track);
    const Accepted cases[] = {
        {"one note", one_note, 0.5},
        {"four beats at 120 a minute", tune({long_c + end_of_track}), 2},
        {"a tempo track and a note track", tune({tempo(1000000) + end_of_track, long_c + end_of_track}), 4},
        {"a change of tempo", tune({long_c + tempo(250000) + long_c + end_of_track}), 3},
        {"running status, note-on of no velocity for note-off", tune({chords + end_of_track}), 2},
        {"running status kept over a meta event",
         tune({"\0\x90\x3C\x40" "\0\xFF\x01\x01x" "\x83\0\x3C\0"s + end_of_track}), 2},
        {"system exclusive and escaped bytes",
         tune({"\0\xF0\x05\x7E\x7F\x09\x01\xF7" "\0\xF7\x02\xF3\x01"s + long_c + end_of_track}), 2},
        {"meta events of every kind", tune({texts + settings + long_c + end_of_track}), 2},
        {"controllers, programs and bends", tune({controls + long_c + end_of_track}), 2},
        {"the lowest note, bent up", tune({"\0\xE0\0\x50" "\0\x90\x00\x40" "\x83\0\x80\x00\0"s + end_of_track}), 2},
        {"a tempo event longer than 3 bytes", tune({"\0\xFF\x51\x04\x07\xA1\x20\x00"s + long_c + end_of_track}), 2},
        {"a rest before the first note", tune({"\x83\0"s + long_c.substr(1) + end_of_track}), 4},
        {"bytes after the end of track", tune({long_c + end_of_track + "\0\0\0\0"s}), 2},
        {"one track that takes no time beside one that does", tune({end_of_track, long_c + end_of_track}), 2},
        {"32 tracks", tune(many), 0.5},
        {"in an RMID wrapper", rmid(tune({long_c + end_of_track})), 2},
        // 8192 beats of 32767 ticks, at 120 beats a minute.
        {"the longest delta time", tune({"\xFF\xFF\xFF\x7F"s + end_event}, 32767), 4096},
        // 99976 beats: just inside the limit.
        {"long for a tune", tune({"\xFF\xFF\xFF\x7F"s + end_event}, 2685), 50000},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.why);
        plays(c.file, c.seconds);
    }
}

TEST_F(AcceptedTune, BundledTunePlaysThrough) {
    const Bytes bundled = read_data_file(LEVEL_DIR "/level.mid", midi_max_file_size);
    plays(std::string(bundled.begin(), bundled.end()), 8);
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
// n events, each after a delta time of 0, the first after delta instead.
std::string burst(const std::string& delta, const std::string& event, int n) {
    return delta + event.substr(1) + repeat(event, n - 1);
}

struct Paced {
    const char* why;
    std::string file;
    const char* reason;  // "" for a tune accepted
    double seconds = 0;  // as written, of one accepted
};

// The player's work a step, weighed against its bound, 200000 plain events:
// a note weighs 8, an all-notes-off 32, the start of the tune again (all
// notes off on 16 channels) 512. At 96 ticks a beat and 120 beats a minute, a
// tick is 6214 timer ticks, and a step at least 29829 (1/40 s).
TEST_F(AcceptedTune, StepsOfThePlayerAroundTheirBound) {
    const std::string control = "\0\xB0\x07\x64"s, all_off = "\0\xB0\x7B\0"s, poly_on = "\0\xB0\x7F\0"s,
                      sound_off = "\0\xB0\x78\0"s, notes = "\0\x90\x3C\x40" "\0\x90\x3C\0"s;
    const std::string four_beats = "\x83\0"s;
    // A note, then n all-notes-off, in a tune one tick long.
    auto loop_of_a_tick = [](int n) {
        return tune({"\0\x90\x3C\x40"s + repeat("\0\xB0\x7B\0"s, n) + "\x01\x80\x3C\0"s + end_of_track});
    };
    const Paced cases[] = {
        // The tick-0 events, with the tune's end: 1 + 512 + n.
        {"plain events at the start, just under", tune({repeat(control, 199487) + four_beats + end_event}), "", 2},
        {"plain events at the start, just over", tune({repeat(control, 199488) + four_beats + end_event}),
         "the player's step at 2.000 s, where the tune starts again, handles 199489 events, which cost as much as "
         "200001 plain ones, more than the 200000 it has time for"},
        // Played whole within every step: 8 + 32 n, and 8 + 1 + 512.
        {"a loop shorter than a step, just under", loop_of_a_tick(6233), "", 1.0 / 192},
        {"a loop shorter than a step, just over", loop_of_a_tick(6234),
         "the player's step at 0.025 s, where the tune starts again, handles 6237 events, which cost as much as "
         "200017 plain ones, more than the 200000 it has time for"},
        {"a loop shorter than a step, as the game once took", loop_of_a_tick(100001),
         "the player's step at 0.025 s, where the tune starts again, handles 100004 events, which cost as much as "
         "3200561 plain ones, more than the 200000 it has time for"},
        // 6000 all-notes-off, 192000, five ticks (31070) apart, then 374 ticks to the end.
        {"heavy bursts in steps of their own",
         tune({repeat(all_off, 6000) + burst("\x05", all_off, 6000) + burst("\x05", all_off, 6000) + "\x82\x76"s +
               end_event}),
         "", 2},
        {"heavy bursts a tick apart, in one step",
         tune({repeat(all_off, 6000) + burst("\x01", all_off, 6000) + burst("\x01", all_off, 6000) + "\x82\x7E"s +
               end_event}),
         "the player's step at 0.025 s handles 12000 events, which cost as much as 384000 plain ones, more than the "
         "200000 it has time for"},
        // 4000 all-notes-off, 128000, at ticks 20 and 30: 6213 timer ticks a tick at 500000 microseconds a beat, 745 at 60000.
        {"bursts apart at 120 beats a minute",
         tune({tempo(500000) + burst("\x14", all_off, 4000) + burst("\x0A", all_off, 4000) + four_beats + end_event}),
         "", 2.15625},
        {"the same bursts at 1000 beats a minute, in one step",
         tune({tempo(60000) + burst("\x14", all_off, 4000) + burst("\x0A", all_off, 4000) + four_beats + end_event}),
         "the player's step at 0.025 s handles 8000 events, which cost as much as 256000 plain ones, more than the "
         "200000 it has time for"},
        // 3000 all-notes-off at the start, 96000, and some at the end: 96000 + 32 n + 1 + 512.
        {"the end and the start again, just under",
         tune({repeat(all_off, 3000) + burst(four_beats, all_off, 3200) + end_of_track}), "", 2},
        {"the end and the start again, over",
         tune({repeat(all_off, 3000) + burst(four_beats, all_off, 3300) + end_of_track}),
         "the player's step at 2.000 s, where the tune starts again, handles 6301 events, which cost as much as "
         "202113 plain ones, more than the 200000 it has time for"},
        // Weights: 6300 controllers that weigh 1 or 32; 24000 and 26000 notes, 8 each.
        {"6300 all-sound-off", tune({repeat(sound_off, 6300) + four_beats + end_event}), "", 2},
        {"6300 poly-mode-on, which turn all notes off",
         tune({repeat(poly_on, 6300) + four_beats + end_event}),
         "the player's step at 2.000 s, where the tune starts again, handles 6301 events, which cost as much as "
         "202113 plain ones, more than the 200000 it has time for"},
        {"24000 notes", tune({repeat(notes, 12000) + four_beats + end_event}), "", 2},
        {"26000 notes", tune({repeat(notes, 13000) + four_beats + end_event}),
         "the player's step at 2.000 s, where the tune starts again, handles 26001 events, which cost as much as "
         "208513 plain ones, more than the 200000 it has time for"},
    };
    for (const Paced& c : cases) {
        SCOPED_TRACE(c.why);
        if (*c.reason) EXPECT_EQ(midi_problem(bytes(c.file)), c.reason);
        else plays(c.file, c.seconds);
    }
}

struct Kept {
    const char* why;
    void (*make)();  // makes "level.mid" in the working directory, or leaves it out
    const char* message;
};

class LoadTune : public InTempDir {};

TEST_F(LoadTune, LeavesOutOnlyAMissingTune) {
    const Kept cases[] = {
        {"missing", [] {}, ""},
        {"refused", [] { write_file("level.mid", tune({"\0\x90\x3C\x40"s})); },
         "level.mid: track 1 ends without an end-of-track event"},
        {"too big",
         [] {
             write_file("level.mid", "");
             std::filesystem::resize_file("level.mid", midi_max_file_size + 1);
         },
         "level.mid: holds more than the 4194304 bytes allowed"},
        {"a directory", [] { std::filesystem::create_directory("level.mid"); },
         "level.mid: is a directory, not a regular file"},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("level.mid", 0600), 0); }, "level.mid: is a FIFO, not a regular file"},
        {"a link to nowhere", [] { std::filesystem::create_symlink("nowhere.mid", "level.mid"); },
         "level.mid: a link to nowhere.mid, which does not exist"},
    };
    for (const Kept& c : cases) {
        std::filesystem::remove_all("level.mid");
        c.make();
        std::string message;
        try {
            EXPECT_EQ(load_tune("level.mid"), nullptr) << c.why;
        } catch (const DataError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.why;
    }
}

}  // namespace
