#!/usr/bin/env python3
"""The library configuration that scripts/play prepares, and names for the
game only where the user has none of their own: an index that gives each
program of a MIDI file freepats' patch for it.

Usage: sound_config_test.py"""

import re
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no cache beside the sources
from harness import SOUND_CONFIG, Failure, run_checks, sound_config  # noqa: E402

FREEPATS = Path("/etc/timidity/freepats.cfg")


def user_file(name):
    return lambda home, allegro: (home / name).write_text("[sound]\n")


def allegro_file(home, allegro):
    (allegro / "allegro.cfg").write_text("[sound]\n")


# What the user has, whether sound-config is to name its folder for ALLEGRO,
# and whether ALLEGRO names the user's own folder.
CASES = [
    ("nothing of their own", lambda home, allegro: None, True, False),
    ("~/.allegrorc", user_file(".allegrorc"), False, False),
    ("~/allegro.cfg", user_file("allegro.cfg"), False, False),
    ("an empty ~/.allegrorc", lambda home, allegro: (home / ".allegrorc").touch(), False, False),
    ("an allegro.cfg in ALLEGRO's folder", allegro_file, False, True),
    ("ALLEGRO naming a folder without one", lambda home, allegro: None, True, True),
]


def patch_numbers(index):
    """Of the library's index format: program (0 to 127) or drum note
    (128 and up) to patch path."""
    patches, drums = {}, False
    for line in index.read_text().splitlines():
        words = line.split()
        if words[1:2] == ["begin_multipatch"]:
            drums = True
        elif words == ["end_multipatch"]:
            drums = False
        elif words:
            number = int(words[0])
            patches[128 + number if drums else number - 1] = words[1]
    return patches


def check_index(index):
    """Every patch of freepats' index, each where the library looks for its
    program or drum note: freepats numbers its files by them."""
    patches = patch_numbers(index)
    listed = sum(1 for line in FREEPATS.read_text().splitlines() if re.match(r"\s*\d+\s", line))
    if len(patches) != listed:
        raise Failure(f"{len(patches)} patches in {index}, freepats lists {listed}")
    for number, path in sorted(patches.items()):
        kind, expected = ("Drum", number - 128) if number >= 128 else ("Tone", number)
        name = Path(path)
        if not (name.is_file() and name.parent.name.startswith(kind) and int(name.name[:3]) == expected):
            raise Failure(f"{index}: {'drum note' if kind == 'Drum' else 'program'} {expected} plays {path}")


def run_case(scratch, put, named, own_allegro):
    home, allegro, folder = scratch / "home", scratch / "theirs", scratch / "sound"
    for made in (home, allegro):
        made.mkdir()
    put(home, allegro)
    printed = sound_config(folder, home, allegro if own_allegro else None)
    made = sorted(p.name for p in folder.iterdir())
    if printed != (str(folder) if named else "") or made != ["allegro.cfg", "patches.cfg"]:
        raise Failure(f"printed {printed!r} and made {made}")
    config = (folder / "allegro.cfg").read_text()
    for line in ("[sound]", "midi_card = DIGI", f"patches = {folder / 'patches.cfg'}"):
        if line not in config.splitlines():
            raise Failure(f"allegro.cfg lacks {line!r}:\n{config}")
    check_index(folder / "patches.cfg")
    # Again over its own, as each start of the game does.
    again = sound_config(folder, home, allegro if own_allegro else None)
    if again != printed:
        raise Failure(f"a second run printed {again!r}")


def check_usage(scratch):
    """Without a folder: the usage line, a failing status, nothing written."""
    result = subprocess.run([str(SOUND_CONFIG)], cwd=scratch, capture_output=True, timeout=30)
    said = (result.returncode != 0, result.stdout, result.stderr.decode(), list(scratch.iterdir()))
    if said != (True, b"", "usage: scripts/sound-config FOLDER\n", []):
        raise Failure(f"failing, stdout, stderr and files written: {said}")
    return "the usage line"


def main():
    # The machine's own would be the user's.
    system = [str(p) for p in (Path("/etc/allegro.cfg"), Path("/etc/allegrorc"), FREEPATS) if p.exists()]
    if system != [str(FREEPATS)]:
        print(f"sound_config FAILED: needs {FREEPATS} and no library configuration in /etc, finds {system}")
        return 1
    def named_or_not(put, named, own_allegro):
        def check(scratch):
            run_case(scratch, put, named, own_allegro)
            return "named" if named else "left to the library"
        return check

    checks = [(case, named_or_not(*how)) for case, *how in CASES]
    checks.append(("no folder given", check_usage))
    return run_checks("sound_config", checks, "sound-config-test-")

if __name__ == "__main__":
    sys.exit(main())
