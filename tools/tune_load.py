#!/usr/bin/env python3
"""Measures what a dense tune costs the library's MIDI player: the real game
on a virtual X server, its tune played through DIGMID and freepats as the
player tests set it up, and the CPU time of each of its threads over some
seconds of play. Then Space, and how long the game takes to end.

Usage: tools/tune_load.py [--game GAME] [--seconds S] TUNE...
A TUNE is KIND:N, a loop of one tick with N events of KIND at its start, so
that every step of the player handles those N events and the end of the
track; or the path of a MIDI file. KIND is one of: """

import argparse
import struct
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "player"))
sys.dont_write_bytecode = True  # no cache beside the sources

from harness import Session  # noqa: E402

# Each kind's events at tick 0, in running status where the kind allows it;
# notes alternate on and off (a note-on of velocity 0) as a loop's would.
KINDS = {
    "notes": lambda n: b"\x00\x90\x3c\x40" + b"".join(b"\x00\x3c\x00" if i % 2 else b"\x00\x3c\x40" for i in range(1, n)),
    "note_off": lambda n: b"".join(b"\x00\x90\x3c\x40" if i % 2 == 0 else b"\x00\x80\x3c\x00" for i in range(n)),
    "chords": lambda n: b"".join(bytes([0, 0x90 | i // 128 % 16, i % 128, 0x40 if i // 2048 % 2 == 0 else 0])
                                 for i in range(n)),
    "chord_of_32": lambda n: b"".join(bytes([0, 0x90, 40 + i % 32, 0x40 if i // 32 % 2 == 0 else 0]) for i in range(n)),
    "drums": lambda n: b"".join(bytes([0, 0x99, 35 + i % 47, 0x40 if i // 47 % 2 == 0 else 0]) for i in range(n)),
    "all_notes_off": lambda n: b"\x00\xb0\x7b\x00" + b"\x00\x7b\x00" * (n - 1),
    "all_sound_off": lambda n: b"\x00\xb0\x78\x00" + b"\x00\x78\x00" * (n - 1),
    "reset": lambda n: b"\x00\xb0\x79\x00" + b"\x00\x79\x00" * (n - 1),
    "volume": lambda n: b"\x00\xb0\x07\x64" + b"\x00\x07\x64" * (n - 1),
    "program": lambda n: b"\x00\xc0\x05" + b"\x00\x05" * (n - 1),
    "bend": lambda n: b"\x00\xe0\x00\x40" + b"\x00\x00\x40" * (n - 1),
    "aftertouch": lambda n: b"\x00\xd0\x20" + b"\x00\x20" * (n - 1),
    "meta": lambda n: b"\x00\xff\x01\x00" * n,
    "sysex": lambda n: b"\x00\xf0\x01\xf7" * n,
}
__doc__ += ", ".join(KINDS) + "."


def loop_of(kind, n):
    """A one-track tune of N events of kind at tick 0, ended a tick later."""
    body = KINDS[kind](n) + b"\x01\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(body)) + body


def cpu_seconds(pid):
    """Each thread's user and system time so far, by thread id."""
    ticks = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        # The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
        ticks[int(task.name)] = int(fields[11]) + int(fields[12])
    return ticks


def measure(session, game_binary, tune, seconds):
    level = session.level(ROOT / "data")
    (level.dir / "level.mid").write_bytes(tune)
    level.play_sound()
    game = session.game(game_binary, level, session.screen(), leak_check=False)
    game.show()
    time.sleep(1)  # past the loading and the instrument scan
    before, started = cpu_seconds(game.process.pid), time.monotonic()
    time.sleep(seconds)
    after, took = cpu_seconds(game.process.pid), time.monotonic() - started
    hz = 100  # USER_HZ, the unit of the times in stat
    shares = {tid: (after[tid] - before.get(tid, 0)) / hz / took for tid in sorted(after)}
    space = time.monotonic()
    game.end_play()
    ended = time.monotonic() - space
    status = game.end()
    return shares, ended, status, game.stderr()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--game", default=ROOT / "build" / "game")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("tunes", nargs="+")
    args = parser.parse_args()
    print("tune, bytes: each thread's share of a core by thread id (the main thread first), "
          "seconds from Space to the end of play, exit status")
    for name in args.tunes:
        kind, _, n = name.partition(":")
        tune = loop_of(kind, int(n)) if kind in KINDS else Path(name).read_bytes()
        with Session() as session:
            shares, ended, status, said = measure(session, args.game, tune, args.seconds)
        refused = [line for line in said.splitlines() if line.startswith("level.mid")]
        print(f"{name}, {len(tune)}: " + " ".join(f"{tid}:{share:.1%}" for tid, share in shares.items())
              + f", {ended:.2f} s, {status}" + (f"  ({refused[0]})" if refused else ""), flush=True)


if __name__ == "__main__":
    main()
