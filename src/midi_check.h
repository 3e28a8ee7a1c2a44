#ifndef MIDI_CHECK_H
#define MIDI_CHECK_H

#include <string>

#include "bytes.h"

// The largest tune the game takes. A song of some minutes is tens of
// kilobytes, and even long, dense piano pieces stay under a megabyte: four
// leave room for any tune a level would loop, while a file that is no tune at
// all is turned away by its size before it is read. The bytes are held twice
// as the tune loads (the file's and the library's copy of its tracks).
constexpr size_t midi_max_file_size = 4 << 20;

// The library's own numbers, which the check replays its player by: tracks a
// tune may have, and its timer's ticks a second.
constexpr int midi_max_tracks = 32;
constexpr long midi_timer_ticks_per_second = 1193181;

// Reads the bytes of a MIDI file: a standard MIDI file, bare or in a RIFF
// RMID wrapper.
// Returns "" when the library's loader, its player and the instrument scan
// that starts the tune can be given them safely, otherwise a short reason
// (without the file name). Changes nothing.
std::string midi_problem(const Bytes& b);

#endif
