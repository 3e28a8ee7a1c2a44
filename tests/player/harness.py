"""Plays the real game on a virtual X server: keys go in as a keyboard's
would, pictures come out of the server's screen."""

import contextlib
import ctypes
import os
import platform
import re
import select
import signal
import shutil
import struct
import subprocess
import tempfile
import time
import zlib
from pathlib import Path

WIDTH, HEIGHT = 320, 200
# The library's X driver takes the whole screen when it is exactly the size
# asked for, so the root window is the game's picture.
SCREEN = f"{WIDTH}x{HEIGHT}x24"


class Failure(Exception):
    pass


def wait_for(condition, timeout, what, interval=0.02):
    """condition's first true result, polled until timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not seen within {timeout} s")
        time.sleep(interval)


def holds_for(condition, seconds, interval=0.02):
    """Whether condition stays true for the whole span."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(interval)
    return condition()


def _die_with_parent():
    # A harness killed outright, as by a ctest time-out, takes its X server
    # and game with it. 1 is PR_SET_PDEATHSIG.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)


def stop_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# select and pselect6, by the numbers /proc gives them.
_SELECT_CALLS = {"x86_64": {"23", "270"}, "aarch64": {"72"}}

_FIVE_BITS = bytes(v >> 3 for v in range(256))
_SIX_BITS = bytes(v >> 2 for v in range(256))


class Picture:
    """RGB pixels, 8 bits a channel."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3
        self.width, self.height, self.rgb = width, height, bytes(rgb)
        # The colours as 5-6-5 bits, which a 16-bit picture keeps whatever
        # way a display widens it.
        reduced = bytearray(self.rgb)
        reduced[0::3] = self.rgb[0::3].translate(_FIVE_BITS)
        reduced[1::3] = self.rgb[1::3].translate(_SIX_BITS)
        reduced[2::3] = self.rgb[2::3].translate(_FIVE_BITS)
        self.reduced = bytes(reduced)

    @staticmethod
    def read_ppm(path):
        # Only the plain header that render_frame writes.
        data = Path(path).read_bytes()
        magic, width, height, depth, rgb = data.split(maxsplit=4)
        assert magic == b"P6" and depth == b"255", path
        return Picture(int(width), int(height), rgb)

    def positions(self):
        return ((x, y) for y in range(self.height) for x in range(self.width))

    def _at(self, pixels, position):
        i = 3 * (position[1] * self.width + position[0])
        return pixels[i:i + 3]

    def pixel(self, x, y):
        return tuple(self._at(self.rgb, (x, y)))

    def region(self, x0, y0, width, height):
        stride = 3 * self.width
        return Picture(width, height, b"".join(
            self.rgb[y * stride + 3 * x0:y * stride + 3 * (x0 + width)] for y in range(y0, y0 + height)))

    def mismatches(self, expected, mask=None):
        """Positions where the reduced colours differ, among mask's if given."""
        if (self.width, self.height) != (expected.width, expected.height):
            raise Failure(f"a picture of {self.width}x{self.height}, expected {expected.width}x{expected.height}")
        if mask is None and self.reduced == expected.reduced:
            return []
        return [p for p in (self.positions() if mask is None else sorted(mask, key=lambda p: p[::-1]))
                if self._at(self.reduced, p) != expected._at(expected.reduced, p)]

    def opaque(self):
        """Positions not of the library's mask colour, magenta."""
        return {p for p in self.positions() if self._at(self.reduced, p) != b"\x1f\x00\x1f"}

    def marked(self, positions):
        """This picture dimmed, with positions in red."""
        out = bytearray(v // 3 for v in self.rgb)
        for x, y in positions:
            i = 3 * (y * self.width + x)
            out[i:i + 3] = b"\xff\x00\x00"
        return Picture(self.width, self.height, out)

    def save_png(self, path):
        rows = b"".join(b"\0" + self.rgb[y * 3 * self.width:(y + 1) * 3 * self.width] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        Path(path).write_bytes(b"\x89PNG\r\n\x1a\n"
                               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                               + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def parse_xwd(data):
    """The picture in an xwd dump of a 24-bit true-colour screen."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line, masks, colours = fields[11], fields[12], fields[14:17], fields[19]
    if bits_per_pixel != 32 or any(m not in (0xFF, 0xFF00, 0xFF0000) for m in masks):
        raise Failure(f"screen dump of {bits_per_pixel} bits a pixel, masks {masks}: not a 24-bit screen")
    # Byte order 0 stores the least significant byte first.
    offsets = [m.bit_length() // 8 - 1 if byte_order == 0 else 4 - m.bit_length() // 8 for m in masks]
    pixels = data[header_size + 12 * colours:]
    rgb = bytearray(3 * width * height)
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]
        for channel, offset in enumerate(offsets):
            rgb[3 * width * y + channel:3 * width * (y + 1):3] = row[offset::4]
    return Picture(width, height, rgb)


class Screen:
    """A virtual X server of its own, on a display number it picks itself, so
    that tests may run side by side. Key repeat is off: a held key is one
    press, as the game's key buffer would otherwise fill with repeats. No
    reset when the last client leaves: a reset drops a client that is just
    connecting, such as the game while a search for its window ends."""

    def __init__(self):
        self.log = tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp", "-r", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        try:
            # The number is written once the server accepts clients.
            number = b""
            deadline = time.monotonic() + 30
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    self.log.seek(0)
                    said = self.log.read().decode(errors="replace")
                    self.stop()
                    raise Failure("Xvfb gave no display number: " + said)
                number += chunk
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()

    def stop(self):
        stop_process(self.process)
        self.log.close()

    def run(self, *command):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.name}, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)

    def xdotool(self, *arguments):
        result = self.run("xdotool", *arguments)
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(arguments)}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode()

    def key_down(self, key):
        self.xdotool("keydown", key)

    def key_up(self, key):
        self.xdotool("keyup", key)

    def tap(self, key):
        self.xdotool("key", key)

    def capture(self):
        result = self.run("xwd", "-root", "-silent")
        if result.returncode != 0:
            raise Failure("xwd: " + result.stderr.decode(errors="replace"))
        return parse_xwd(result.stdout)

    def has_window(self, name):
        return self.run("xdotool", "search", "--name", f"^{name}$").returncode == 0

    def windows(self):
        """How many windows the server's clients have on the root window."""
        out = self.run("xwininfo", "-root", "-children").stdout.decode()
        return int(re.search(r"^\s*(\d+) child", out, re.M).group(1))


class Level:
    """A scratch copy of the level, with a home and a library config folder
    of its own, both empty unless a test fills them: no setting of the
    machine reaches the game."""

    def __init__(self, data_dir):
        self.root = Path(tempfile.mkdtemp(prefix="player-test-"))
        self.dir = self.root / "level"
        shutil.copytree(data_dir, self.dir)
        self.home = self.root / "home"
        self.home.mkdir()
        (self.root / "allegro").mkdir()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def play_sound(self):
        """Sound as scripts/play sets it up: the library configuration that
        sound-config prepares, in the folder that the game's ALLEGRO names, so
        that the tune plays through DIGMID and freepats. ALSA's default device
        writes the samples to a file instead of a sound card; returns its path."""
        sound = self.root / "sound.raw"
        (self.home / ".asoundrc").write_text(
            f'pcm.!default {{ type file; slave.pcm "null"; file "{sound}"; format "raw" }}\n')
        prepared = sound_config(self.root / "allegro", self.home)
        if prepared != str(self.root / "allegro"):
            raise Failure(f"sound-config prepared {prepared!r}")
        return sound

    def environment(self, screen, leak_check):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home),
               "ALLEGRO": str(self.root / "allegro")}
        env.update((k, v) for k, v in os.environ.items() if k.endswith("SAN_OPTIONS"))
        if not leak_check:
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        if screen:
            env["DISPLAY"] = screen.name
        return env


class Game:
    """The game binary running in a level folder, on screen (None: no
    display); in a sanitizer build, with the leak check at exit unless told
    otherwise."""

    def __init__(self, binary, level, screen, leak_check=True):
        self.binary, self.screen = Path(binary), screen
        self.stderr_path = level.root / "stderr.txt"
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([str(self.binary)], cwd=level.dir, env=level.environment(screen, leak_check),
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                            preexec_fn=_die_with_parent)

    def stop(self):
        stop_process(self.process)

    def exited(self):
        return self.process.poll() is not None

    def exit_status(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game still runs {timeout} s later") from None

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def said(self):
        """The game's lines on stderr, without those of the ALSA library."""
        return [line for line in self.stderr().splitlines() if not line.startswith("ALSA lib ")]

    def show(self):
        """Waits for the game's window, then puts the pointer on the picture:
        with no window manager, keys go where the pointer is."""
        wait_for(lambda: self.exited() or self.screen.has_window(self.binary.name), 30, "the game's window")
        if self.exited():
            raise Failure(f"the game ended with status {self.process.returncode}: {self.stderr()}")
        self.screen.xdotool("mousemove", str(WIDTH // 2), str(HEIGHT // 2))

    def waiting_for_keys(self):
        """Whether the main thread mostly sleeps in select, as the library's
        readkey does between its looks at the key buffer: the frame loop never
        calls it. Play's end shows nowhere else, as the picture stays."""
        calls = []
        for _ in range(20):
            try:
                calls.append(Path(f"/proc/{self.process.pid}/task/{self.process.pid}/syscall").read_text().split()[0])
            except (OSError, IndexError):
                return False
            time.sleep(0.005)
        return sum(call in _SELECT_CALLS[platform.machine()] for call in calls) >= 10

    def end_play(self):
        """Holds Space until the frame loop has seen it (or the game has
        ended), then lets go."""
        self.screen.key_down("space")
        try:
            wait_for(lambda: self.exited() or self.waiting_for_keys(), 30, "play ending on Space")
        finally:
            self.screen.key_up("space")

    def end(self):
        """Space, then two more presses: enough for the three reads of the
        exit sequence, whatever was pressed before. The exit status."""
        self.end_play()
        for _ in range(2):
            if not self.exited():
                self.screen.tap("Return")
        return self.exit_status(30)


class Session(contextlib.ExitStack):
    """What a run starts, each stopped by its own handle when it closes."""

    def __init__(self):
        super().__init__()
        self.games = []

    def screen(self):
        screen = Screen()
        self.callback(screen.stop)
        return screen

    def level(self, data_dir):
        level = Level(data_dir)
        self.callback(level.remove)
        return level

    def game(self, binary, level, screen, leak_check=True):
        game = Game(binary, level, screen, leak_check)
        self.callback(game.stop)
        self.games.append(game)
        return game


def render(render_binary, data_dir, x, y):
    """The frame and the character's sprite that the game's drawing gives
    with the character at (x, y), drawn in memory."""
    with tempfile.TemporaryDirectory(prefix="player-render-") as out:
        frame, sprite = Path(out) / "frame.ppm", Path(out) / "sprite.ppm"
        result = subprocess.run([str(render_binary), str(data_dir), str(x), str(y), str(frame), str(sprite)],
                                capture_output=True, timeout=60)
        if result.returncode != 0:
            raise Failure("render_frame: " + result.stderr.decode(errors="replace"))
        return Picture.read_ppm(frame), Picture.read_ppm(sprite)


def describe(capture, expected, positions, save_as):
    """A report of where two pictures differ, with the capture, the expected
    picture and the differences saved as save_as-*.png."""
    capture.save_png(f"{save_as}-capture.png")
    expected.save_png(f"{save_as}-expected.png")
    capture.marked(positions).save_png(f"{save_as}-diff.png")
    xs, ys = [p[0] for p in positions], [p[1] for p in positions]
    samples = "; ".join(f"({x},{y}) expected {expected.pixel(x, y)} shown {capture.pixel(x, y)}"
                        for x, y in positions[:5])
    return (f"{len(positions)} pixels differ, within x {min(xs)}-{max(xs)}, y {min(ys)}-{max(ys)}: {samples}; "
            f"pictures in {os.getcwd()}/{save_as}-{{capture,expected,diff}}.png")


def wait_for_picture(screen, expected, timeout, save_as):
    """Captures until the screen shows expected; on time-out a Failure that
    tells what the last capture showed instead."""
    last = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        last = screen.capture()
        if not last.mismatches(expected):
            return last
    raise Failure("the screen never showed the expected picture: "
                  + describe(last, expected, last.mismatches(expected), save_as))


def wait_for_steady_picture(screen, timeout, captures=3):
    """The first picture that several captures in a row agree on and that is
    not one plain colour, as the screen is before the first frame."""
    deadline = time.monotonic() + timeout
    run = []
    while time.monotonic() < deadline:
        picture = screen.capture()
        run = run + [picture] if run and run[-1].rgb == picture.rgb else [picture]
        if len(run) == captures and len(set(picture.rgb[i:i + 3] for i in range(0, len(picture.rgb), 3))) > 1:
            return picture
    raise Failure(f"the screen did not settle within {timeout} s")


SOUND_CONFIG = Path(__file__).resolve().parents[2] / "scripts" / "sound-config"
NOBODY = 65534


def sound_config(folder, home, allegro=None):
    """What scripts/sound-config prints for folder, with home as HOME (and
    allegro as ALLEGRO, if given), run where it can write to folder alone:
    home read-only and, as permission bits do not bind root, as nobody. It
    fails on any write elsewhere, to the home or a system folder. The folder
    is named as scripts/play names it, relative to the working directory,
    under a CDPATH, as many shell profiles set, that offers another of its
    name."""
    folder.mkdir(exist_ok=True)
    elsewhere = folder.parent / "cdpath"
    (elsewhere / folder.name).mkdir(parents=True, exist_ok=True)
    as_root = os.geteuid() == 0
    if as_root:
        os.chown(folder, NOBODY, NOBODY)
        # nobody passes through the scratch folder to reach its own.
        folder.parent.chmod(0o711)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home), "CDPATH": f"{elsewhere}:."}
    if allegro:
        env["ALLEGRO"] = str(allegro)
    home.chmod(0o555)
    try:
        # The script is read from stdin, as nobody may not reach the checkout.
        result = subprocess.run(["sh", "-s", folder.name], input=SOUND_CONFIG.read_bytes(), env=env, cwd=folder.parent,
                                capture_output=True, timeout=30,
                                **({"user": NOBODY, "group": NOBODY, "extra_groups": []} if as_root else {}))
    finally:
        home.chmod(0o755)
    if result.returncode != 0:
        raise Failure(f"sound-config: status {result.returncode}: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode().strip()


class Faults(list):
    """The failures of a run's cases, gathered so that every case runs."""

    @contextlib.contextmanager
    def case(self, name):
        try:
            yield
        except Failure as e:
            self.append(f"{name}: {e}")

    def check(self):
        if self:
            raise Failure("\n".join(self))


def run_checks(name, checks, prefix):
    """Runs each (case, check) of checks with a scratch folder of its own:
    check(scratch) says what it saw, or raises Failure. Prints a line a case
    and returns the exit status, 1 if any failed."""
    faults = Faults()
    for case, check in checks:
        scratch = Path(tempfile.mkdtemp(prefix=prefix))
        with faults.case(case):
            try:
                print(f"{case}: {check(scratch)}")
            finally:
                shutil.rmtree(scratch, ignore_errors=True)
    if faults:
        print(f"{name} FAILED:\n" + "\n".join(faults))
        return 1
    print(f"{name} passed")
    return 0
