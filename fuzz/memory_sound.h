#ifndef MEMORY_SOUND_H
#define MEMORY_SOUND_H

#include <allegro.h>

// Plays tune looped, as the game does, through the library's DIGMID synth,
// for at most steps calls of the library's player. This thread makes each
// call as the library's timer would, and between calls mixes DIGMID's voices
// into memory for the time until the next, at a low rate and in a few short
// buffers: the same on every run, and cheap enough for a fuzzer. The first
// call installs the sound with the patch index that the PATCHES environment
// variable names (scripts/sound-config writes one), and ends the process
// with a message if it cannot.
void play_in_memory(MIDI* tune, int steps);

#endif
