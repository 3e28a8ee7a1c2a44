#!/usr/bin/env python3
"""Takes the README's picture, docs/screenshot.png, from the real game on a
virtual X server: the bundled level with the character resting on its plank.

Usage: tools/screenshot.py [GAME]   (GAME defaults to build/game)
Needs what scripts/test installs: Xvfb, xdotool, xwd and xwininfo."""

import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "player"))
sys.dont_write_bytecode = True  # no cache beside the sources

from harness import Session, wait_for_steady_picture  # noqa: E402


def main():
    game_binary = sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "game"
    with Session() as session:
        screen = session.screen()
        game = session.game(game_binary, session.level(ROOT / "data"), screen)
        game.show()
        picture = wait_for_steady_picture(screen, 60)
        game.end()
    out = ROOT / "docs" / "screenshot.png"
    out.parent.mkdir(exist_ok=True)
    picture.save_png(out)
    print(out)


if __name__ == "__main__":
    main()
