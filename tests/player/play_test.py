#!/usr/bin/env python3
"""The game as a player meets it: the real binary on a virtual X server,
played with key presses and judged by the pixels on the screen and the
sound it writes.

Usage: play_test.py --game GAME --render RENDER_FRAME --data DATA_DIR SCENARIO
Pictures of a failure are saved in the working directory."""

import argparse
import array
import contextlib
import os
import signal
import statistics
import struct
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no cache beside the sources
from harness import (Failure, Faults, Picture, Session, WIDTH, HEIGHT, describe, holds_for, render,  # noqa: E402
                     wait_for, wait_for_picture)

# Where the character of the bundled level comes to rest: on the plank.
REST = (200, 382)
# Where the character is drawn while the camera follows it.
FOLLOWED_AT = (160, 100)
LEVEL_FILES = ["talvo.yif", "talvo.bmp", "splash.bmp", "bg1.bmp", "bg2.bmp", "bg3.bmp",
               "map1.mif", "map2.mif", "map3.mif", "colmap.mif"]
FREEPATS = Path("/etc/timidity/freepats.cfg")
TUNE_SECONDS = 8.0  # the length of data/level.mid


def check(condition, message):
    if not condition:
        raise Failure(message)


class Run(Session):
    """A scenario's session, with the binaries and the level it is given."""

    def __init__(self, args):
        super().__init__()
        self.args = args

    def level(self):
        return super().level(self.args.data)

    def game(self, level, screen, leak_check=True):
        return super().game(self.args.game, level, screen, leak_check)

    def resting(self, level, screen):
        """The game started and its character come to rest, with the frame
        and the character's sprite that the game's drawing gives there."""
        game = self.game(level, screen)
        game.show()
        frame, sprite = render(self.args.render, self.args.data, *REST)
        wait_for_picture(screen, frame, 60, f"{self.args.scenario}-rest")
        return game, frame, sprite


def exit_after_three_presses(run, without_tune=False):
    """Space alone during play: the last frame stays up until two more presses."""
    level, screen = run.level(), run.screen()
    if without_tune:
        (level.dir / "level.mid").unlink()
    game, frame, _ = run.resting(level, screen)
    game.end_play()
    check(holds_for(lambda: not game.exited(), 1.0),
          f"the game ended on Space alone, status {game.process.returncode}")
    wait_for_picture(screen, frame, 10, f"{run.args.scenario}-after-space")
    screen.tap("Return")
    check(holds_for(lambda: not game.exited(), 0.5),
          f"the game ended on Space and one more press, status {game.process.returncode}")
    screen.tap("Return")
    status = game.exit_status(20)
    check(status == 0, f"exit status {status} after Space and two more presses")


def exit_right_after_space(run):
    """Two arrow presses during play count among the three the end waits for."""
    game, _, _ = run.resting(run.level(), screen := run.screen())
    screen.tap("Left")
    screen.tap("Right")
    game.end_play()
    status = game.exit_status(10)
    check(status == 0, f"exit status {status} after two arrow presses and Space")


def walk_right(run):
    """Right held: the view scrolls while the character stays in the middle."""
    game, frame, sprite = run.resting(run.level(), screen := run.screen())
    opaque = sprite.opaque()
    screen.key_down("Right")
    try:
        moved = wait_for(lambda: (c := screen.capture()).mismatches(frame) and c, 30, "the view scrolling")
        for n, capture in enumerate([moved] + [screen.capture() for _ in range(4)]):
            character = capture.region(*FOLLOWED_AT, sprite.width, sprite.height)
            wrong = character.mismatches(sprite, opaque)
            check(not wrong, f"capture {n} while walking, the character at {FOLLOWED_AT}: "
                  + (describe(character, sprite, wrong, f"{run.args.scenario}-{n}") if wrong else ""))
    finally:
        screen.key_up("Right")
    status = game.end()
    check(status == 0, f"exit status {status}")


def hold_until_shown(run, screen, key, expected):
    """Holds key down until the screen shows expected."""
    screen.key_down(key)
    try:
        wait_for_picture(screen, expected, 30, f"{run.args.scenario}-{key}")
    finally:
        screen.key_up(key)


def off_the_edge(run):
    """Right held until the character has walked off the level's right edge
    and fallen: beyond the level the view is black but for the character,
    whatever was drawn before."""
    game, _, sprite = run.resting(run.level(), screen := run.screen())
    expected = bytearray(3 * WIDTH * HEIGHT)
    for x, y in sprite.opaque():
        i = 3 * ((FOLLOWED_AT[1] + y) * WIDTH + FOLLOWED_AT[0] + x)
        expected[i:i + 3] = sprite.pixel(x, y)
    expected = Picture(WIDTH, HEIGHT, expected)
    hold_until_shown(run, screen, "Right", expected)
    # Still walking on, and falling for good: the picture stays.
    for n in range(3):
        time.sleep(0.2)
        capture = screen.capture()
        wrong = capture.mismatches(expected)
        check(not wrong, f"capture {n} after Right was let go: "
              + (describe(capture, expected, wrong, f"{run.args.scenario}-{n}") if wrong else ""))
    status = game.end()
    check(status == 0, f"exit status {status}")


def write_splash(path):
    """A 24-bit splash.bmp of 4096 by 4096, 2^24 pixels, the most the game
    takes, which it needs a while to load: grey, with a pattern in its
    top-left 320 by 200. Returns that pattern as a picture."""
    side = 4096  # rows of 3 * 4096 bytes need no padding
    colours = [((8 * x) & 255, (4 * y) & 255, (x ^ y) & 255) for y in range(HEIGHT) for x in range(WIDTH)]
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + 3 * side * side, 0, 0, 54)
                  + struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, 3 * side * side, 2835, 2835, 0, 0))
        out.write(b"\x80" * 3 * side * (side - HEIGHT))  # rows go from the bottom up, pixels as blue, green, red
        for y in reversed(range(HEIGHT)):
            out.write(bytes(v for c in colours[WIDTH * y:WIDTH * (y + 1)] for v in reversed(c))
                      + b"\x80" * 3 * (side - WIDTH))
    return Picture(WIDTH, HEIGHT, bytes(v for c in colours for v in c))


def space_as_play_starts(run):
    """Space already down as play would start: no frame is drawn, and once the
    first key is taken the screen shows the untouched top-left of splash.bmp.
    Its size gives time to press Space while it loads."""
    level = run.level()
    splash = write_splash(level.dir / "splash.bmp")
    game = run.game(level, screen := run.screen())
    game.show()
    hold_until_shown(run, screen, "space", splash)
    for _ in range(2):
        screen.tap("Return")
    status = game.exit_status(20)
    check(status == 0, f"exit status {status} after Space and two more presses")


def missing(name):
    return lambda level: (level.dir / name).unlink()


def truncate(name, size):
    return lambda level: (level.dir / name).write_bytes((level.dir / name).read_bytes()[:size])


def put_letter(name, offset, letter):
    def damage(level):
        data = bytearray((level.dir / name).read_bytes())
        data[offset] = ord(letter)
        (level.dir / name).write_bytes(data)
    return damage


def replace(name, make):
    """name made anew by make(path), in place of the level's file."""
    def damage(level):
        (level.dir / name).unlink()
        make(level.dir / name)
    return damage


def sparse(size):
    def make(path):
        with open(path, "wb") as f:
            f.truncate(size)
    return make


def link_to(target):
    return lambda path: path.symlink_to(target)


# What to break, with the start and a phrase of the one line the game should say.
BAD_CASES = [(f"{name} missing", missing(name), True, f"{name}: ", "No such file or directory")
             for name in LEVEL_FILES] + [
    ("map3.mif short", truncate("map3.mif", 100), True, "map3.mif: ", "character 100: expected a digit, found the end"),
    ("colmap.mif with a letter", put_letter("colmap.mif", 5, "x"), True, "colmap.mif: ", "character 5: expected a digit, found 'x'"),
    ("no display", lambda level: None, False, "cannot start the Allegro library: ", "no display"),
] + [
    # Files that are no files: each would hang the game, or fill its memory.
    (f"{name} a FIFO", replace(name, os.mkfifo), True, f"{name}: ", "is a FIFO, not a regular file")
    for name in ["talvo.yif", "splash.bmp", "map1.mif"]
] + [
    (f"{name} a directory", replace(name, Path.mkdir), True, f"{name}: ", "is a directory, not a regular file")
    for name in ["talvo.yif", "bg1.bmp", "colmap.mif"]
] + [
    (f"splash.bmp a link to {device}", replace("splash.bmp", link_to(device)), True, "splash.bmp: ",
     "is a device, not a regular file") for device in ["/dev/zero", "/dev/urandom"]
] + [
    ("splash.bmp 2 GB of nothing", replace("splash.bmp", sparse(2 * 10**9)), True, "splash.bmp: ",
     "holds more than the 67174400 bytes allowed"),
] + [
    (f"{name} a link to nowhere", replace(name, link_to("nowhere")), True, f"{name}: ",
     "a link to nowhere, which does not exist") for name in ["bg2.bmp", "map2.mif"]
]


def bad_files(run):
    """Each fault ends the game at once with one line that names it."""
    screen = run.screen()
    faults = Faults()
    for case, damage, with_display, start, phrase in BAD_CASES:
        level = run.level()
        damage(level)
        started = time.monotonic()
        game = run.game(level, screen if with_display else None)
        with faults.case(case):
            status = game.exit_status(20)
            said = game.said()
            check(status == 1, f"exit status {status}, expected 1")
            check(len(said) == 1 and said[0].startswith(start) and phrase in said[0],
                  f"said {said}, expected one line starting {start!r} with {phrase!r}")
            wait_for(lambda: screen.windows() == 0, 10, "no window left")
            took = time.monotonic() - started
            check(took < 5, f"took {took:.1f} s")
            print(f"{case}: {said[0]!r}, status {status}, {took:.2f} s")
    faults.check()


def rgb_rows(path):
    """The rows, bottom first, of a 24-bit BMP with a 40-byte header, as
    (red, green, blue) triples, with its width and height."""
    data = path.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, path
    stride = (3 * width + 3) // 4 * 4
    return width, height, [[tuple(data[offset + y * stride + 3 * x + 2 - c] for c in range(3)) for x in range(width)]
                           for y in range(height)]


def rewrite_bmp(path, bits, masks=None, gap=b""):
    """The image at path saved again: 16 or 32 bits in bit fields of masks
    (red, green, blue), or 24 bits with gap before its pixels."""
    def field(channel, mask):
        return channel >> (8 - bin(mask).count("1")) << (mask & -mask).bit_length() - 1

    width, height, rows = rgb_rows(path)
    pixels = b""
    for row in rows:
        line = b"".join(struct.pack("<I", sum(map(field, rgb, masks)))[:bits // 8] if masks else bytes(rgb[::-1])
                        for rgb in row)
        pixels += line + bytes(-len(line) % 4)
    extra = struct.pack("<3I", *masks) if masks else gap
    offset = 54 + len(extra)
    path.write_bytes(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
                     + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 3 if masks else 0, len(pixels),
                                   2835, 2835, 0, 0)
                     + extra + pixels)


RGB565, RGB888 = (0xF800, 0x07E0, 0x001F), (0xFF0000, 0xFF00, 0xFF)


def image_formats(run):
    """Images saved in other formats the game reads show the same picture:
    bit fields of 5-6-5 and 8-8-8, and spare bytes before the pixels."""
    level = run.level()
    rewrite_bmp(level.dir / "bg1.bmp", 32, RGB888)
    rewrite_bmp(level.dir / "bg3.bmp", 16, RGB565)
    rewrite_bmp(level.dir / "talvo.bmp", 16, RGB565)
    rewrite_bmp(level.dir / "splash.bmp", 24, gap=b"spare bytes")
    game, _, _ = run.resting(level, run.screen())
    status = game.end()
    check(status == 0, f"exit status {status}")


def tune(*tracks, division=96):
    """A standard MIDI file of the tracks' events."""
    header = b"MThd" + struct.pack(">IHHH", 6, len(tracks) > 1, len(tracks), division)
    return header + b"".join(b"MTrk" + struct.pack(">I", len(t)) + t for t in tracks)


NOTE_AND_END = bytes.fromhex("00 90 3C 40  60 80 3C 00  00 FF 2F 00")
# What level.mid is made, with what the game should say of it.
BAD_TUNES = [
    # These crashed the game, with or without a sound card.
    ("a meta event running past its track", lambda path: path.write_bytes(tune(bytes.fromhex("00 FF 01 8F FF FF 7F"))),
     "track 1, byte 23: a meta event of 33554431 bytes runs past the end of the track"),
    ("division 0", lambda path: path.write_bytes(tune(NOTE_AND_END, division=0)), "a time division of 0 ticks a beat"),
    ("no end of track", lambda path: path.write_bytes(tune(bytes.fromhex("00 90 3C 40"))),
     "track 1 ends without an end-of-track event"),
    # This one held the game in the library's instrument scan for ever.
    ("a length the scan reads as negative",
     lambda path: path.write_bytes(tune(NOTE_AND_END + bytes.fromhex("00 F0 81 FF FF FF FF FF FF FF FF 74"))),
     "track 1 is misread by the library's instrument scan, which jumps backwards"),
    # A FIFO held the game in its open for ever; neither is a tune.
    ("a FIFO", os.mkfifo, "is a FIFO, not a regular file"),
    ("a directory", Path.mkdir, "is a directory, not a regular file"),
    # Unlike a missing tune, a mistake: named, with where it points.
    ("a link to nowhere", lambda path: path.symlink_to("nowhere.mid"), "a link to nowhere.mid, which does not exist"),
]


def bad_tunes(run):
    """A tune the game cannot use is named, with the fault, in one line, and
    play goes on without it within seconds."""
    screen = run.screen()
    frame, _ = render(run.args.render, run.args.data, *REST)
    faults = Faults()
    for n, (case, make, reason) in enumerate(BAD_TUNES):
        level = run.level()
        (level.dir / "level.mid").unlink()
        make(level.dir / "level.mid")
        expected = [f"level.mid: {reason}; playing without music"]
        started = time.monotonic()
        game = run.game(level, screen)
        with faults.case(case):
            game.show()
            wait_for_picture(screen, frame, 20, f"{run.args.scenario}-{n}-rest")
            took = time.monotonic() - started
            said = game.said()
            check(said == expected, f"said {said}, expected {expected}")
            status = game.end()
            check(status == 0, f"exit status {status}")
            print(f"{case}: {said[0]!r}, at rest after {took:.2f} s")
        game.stop()
        wait_for(lambda: screen.windows() == 0, 10, "no window left")
    faults.check()


def sound_level(raw, start, end):
    """How far 16-bit samples in raw[start:end] stray from their mean: 0 for
    silence, whatever value silence is written as."""
    samples = array.array("H", raw[start // 2 * 2:end // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    return statistics.pstdev(samples) if len(samples) > 1 else 0.0


def tune_loops(run):
    """With the library configuration that scripts/play prepares, the tune
    plays through the library's ALSA driver and DIGMID into a file, and is
    still heard after its own length has passed."""
    check(FREEPATS.exists(), f"{FREEPATS} is missing: install Debian's freepats")
    level = run.level()
    sound = level.play_sound()
    # The library's sound modules leak at exit, once they have a device.
    game = run.game(level, screen := run.screen(), leak_check=False)
    game.show()
    # The null device takes samples as fast as they come, so the file's
    # length at each moment tells where in it that moment lies.
    began = wait_for(lambda: sound.exists() and sound.stat().st_size > 0 and time.monotonic(), 30, "sound output")
    written = []
    while (now := time.monotonic() - began) < TUNE_SECONDS + 3.5:
        written.append((now, sound.stat().st_size))
        time.sleep(0.05)
    status = game.end()
    check(status == 0, f"exit status {status}")

    raw = sound.read_bytes()

    def at(second):
        return max(size for t, size in written if t <= second)

    spans = [(s, s + 1) for s in range(1, 7)] + [(TUNE_SECONDS + 1, TUNE_SECONDS + 2), (TUNE_SECONDS + 2, TUNE_SECONDS + 3)]
    levels = {span: sound_level(raw, at(span[0]), at(span[1])) for span in spans}
    report = ", ".join(f"{a:g}-{b:g} s: {v:.0f}" for (a, b), v in levels.items())
    print(f"sound level (deviation, of 32768) by second: {report}")
    first_pass = [v for (a, _), v in levels.items() if a < TUNE_SECONDS]
    check(min(first_pass) > 50, f"silent while the tune should play: {report}")
    # A tune that stopped at its end would leave only the fading last notes.
    check(all(v > statistics.median(first_pass) / 4 for (a, _), v in levels.items() if a > TUNE_SECONDS),
          f"quiet after the tune's {TUNE_SECONDS:g} s, so it does not loop: {report}")


def loop_of_a_tick(all_notes_off):
    """A note and all_notes_off all-notes-off controllers at the start of a
    tune one tick long: the library's player goes through all of it in each
    of its steps."""
    return tune(b"\x00\x90\x3c\x40\x00\xb0\x7b\x00" + b"\x00\x7b\x00" * (all_notes_off - 1)
                + bytes.fromhex("01 80 3C 00  00 FF 2F 00"))


# The densest tune the check takes, of the costliest events, and one it refuses, with what the game says of it.
DENSE_TUNES = [
    ("the densest tune taken", loop_of_a_tick(6233), []),
    ("100001 all-notes-off a step", loop_of_a_tick(100001),
     ["level.mid: the player's step at 0.025 s, where the tune starts again, handles 100004 events, which cost as "
      "much as 3200561 plain ones, more than the 200000 it has time for; playing without music"]),
]


def dense_tune(run):
    """Played through DIGMID for 10 s, a tune as dense as the check allows
    leaves the library's timer time enough to stop it: the game ends within
    2 s of Space. A denser one is refused, and play goes on."""
    check(FREEPATS.exists(), f"{FREEPATS} is missing: install Debian's freepats")
    faults = Faults()
    for case, data, expected in DENSE_TUNES:
        level = run.level()
        (level.dir / "level.mid").write_bytes(data)
        sound = level.play_sound()
        game = run.game(level, screen := run.screen(), leak_check=False)
        with faults.case(case):
            game.show()
            time.sleep(10)
            said = game.said()
            check(said == expected, f"said {said}, expected {expected}")
            check(expected or sound.stat().st_size > 0, "no sound written")
            space = time.monotonic()
            status = game.end()
            took = time.monotonic() - space
            check(status == 0, f"exit status {status}")
            check(took < 2, f"the game ended {took:.1f} s after Space")
            print(f"{case}: ended {took:.2f} s after Space")
        game.stop()
    faults.check()


@contextlib.contextmanager
def ignoring(signum):
    """signum ignored here while it lasts, and so in the games started
    meanwhile, as a shell starts a background job."""
    kept = signal.signal(signum, signal.SIG_IGN)
    try:
        yield
    finally:
        signal.signal(signum, kept)


def loading(run, screen, frame, game, sound):
    """The window up, and nothing drawn yet: the pictures are still loading."""
    game.show()
    picture = screen.capture()
    check(len(set(picture.rgb[i:i + 3] for i in range(0, len(picture.rgb), 3))) == 1,
          "the screen already shows a picture: the game has loaded")


def playing(run, screen, frame, game, sound):
    """The character at rest, and the tune heard."""
    game.show()
    wait_for_picture(screen, frame, 60, f"{run.args.scenario}-rest")
    wait_for(lambda: sound.exists() and sound.stat().st_size > 0, 30, "sound output")


def waiting(run, screen, frame, game, sound):
    """Play ended on Space: the game waits for the keys that end it."""
    playing(run, screen, frame, game, sound)
    game.end_play()


PHASES = {"loading": loading, "play": playing, "the wait for keys": waiting}
# How each stop is sent, and the signal it should end the game by. The
# library's X keyboard turns Ctrl-Alt-End into a SIGTERM to the game.
STOPS = {
    "SIGINT": (lambda game: game.process.send_signal(signal.SIGINT), signal.SIGINT),
    "SIGTERM": (lambda game: game.process.send_signal(signal.SIGTERM), signal.SIGTERM),
    "Ctrl-Alt-End": (lambda game: game.screen.tap("ctrl+alt+End"), signal.SIGTERM),
}
SIGNAL_RUNS = 3


def stop_signals(run, ignored=False):
    """SIGINT, SIGTERM or Ctrl-Alt-End, in each phase, with the tune playing
    through DIGMID: the game is gone within 2 s, killed by that signal, with
    no window left and nothing said. A background job, started with SIGINT
    ignored, plays on through it and ends on Space and two presses as ever."""
    check(FREEPATS.exists(), f"{FREEPATS} is missing: install Debian's freepats")
    screen = run.screen()
    frame, _ = render(run.args.render, run.args.data, *REST)
    big_picture = run.level().root / "big-picture.bmp"
    write_splash(big_picture)
    faults = Faults()
    for phase, stop in [(phase, stop) for phase in PHASES for stop in (["SIGINT"] if ignored else STOPS)]:
        send, signum = STOPS[stop]
        for n in range(SIGNAL_RUNS):
            case = f"{stop} in {phase}, run {n + 1}"
            level = run.level()
            sound = level.play_sound()
            if phase == "loading":
                # Four pictures of the largest size, loaded one after another:
                # time enough to see the game still loading, while a signal
                # waits only for the one being loaded.
                for name in ["splash.bmp", "bg1.bmp", "bg2.bmp", "bg3.bmp"]:
                    (level.dir / name).unlink()
                    os.link(big_picture, level.dir / name)
            with ignoring(signum) if ignored else contextlib.nullcontext():
                game = run.game(level, screen, leak_check=False)
            with faults.case(case):
                PHASES[phase](run, screen, frame, game, sound)
                send(game)
                sent = time.monotonic()
                if ignored:
                    check(holds_for(lambda: not game.exited(), 1.0),
                          f"ended on an ignored {stop}, status {game.process.returncode}")
                    status = game.end()
                    check(status == 0, f"exit status {status} after Space and two presses")
                    print(f"{case}: played on, and ended with status {status}")
                else:
                    status = game.exit_status(2)
                    took = time.monotonic() - sent
                    check(status == -signum, "ended " + (f"by {signal.Signals(-status).name}" if status < 0
                                                         else f"with status {status}"))
                    said = game.said()
                    check(not any("Shutting down Allegro" in line for line in said), f"said {said}")
                    wait_for(lambda: screen.windows() == 0, 2, "no window left")
                    print(f"{case}: gone {took:.2f} s after it")
            game.stop()
            wait_for(lambda: screen.windows() == 0, 10, "no window left")
    faults.check()


SCENARIOS = {
    "exit_after_three_presses": exit_after_three_presses,
    "without_tune": lambda run: exit_after_three_presses(run, without_tune=True),
    "exit_right_after_space": exit_right_after_space,
    "space_as_play_starts": space_as_play_starts,
    "walk_right": walk_right,
    "off_the_edge": off_the_edge,
    "bad_files": bad_files,
    "image_formats": image_formats,
    "tune_loops": tune_loops,
    "bad_tunes": bad_tunes,
    "dense_tune": dense_tune,
    "stop_signals": stop_signals,
    "stop_signal_ignored": lambda run: stop_signals(run, ignored=True),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", required=True, help="the game binary")
    parser.add_argument("--render", required=True, help="the render_frame helper")
    parser.add_argument("--data", required=True, help="the bundled level")
    parser.add_argument("scenario", choices=SCENARIOS)
    args = parser.parse_args()
    started = time.monotonic()
    for stale in Path.cwd().glob(f"{args.scenario}-*.png"):
        stale.unlink()
    with Run(args) as run:
        try:
            SCENARIOS[args.scenario](run)
        except Failure as e:
            print(f"{args.scenario} FAILED: {e}")
            for game in run.games[-1:]:
                print(f"the game's stderr:\n{game.stderr()}")
            return 1
    print(f"{args.scenario} passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
