#!/usr/bin/env python3
"""Draws docs/motion.png: strips of headless frames where the game moves between states (a
panel easing in, a pressed button, the level banner, the urgent countdown, the pause veil).

    scripts/motion-strip.py [BUILD_DIR]      (default: build; `make build` first; needs ImageMagick)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
tmp = tempfile.mkdtemp(prefix="stairfall-motion.")


class Game:
    def __init__(self, *flags):
        self.p = subprocess.Popen([os.path.join(build, "stairfall"), "--headless", "--automation", "--data-dir",
                                   os.path.join(tmp, "data"), "--seed", "4", *flags],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def ask(self, line, soft=False):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = json.loads(self.p.stdout.readline())
        if not answer.get("ok") and not soft:
            raise SystemExit(f"motion-strip: '{line}' answered {answer}")
        return answer

    def shot(self, name):
        path = os.path.join(tmp, name + ".png")
        self.ask("screenshot " + path)
        return path

    def close(self):
        self.p.stdin.close()
        self.p.wait(timeout=20)


def until(game, command, test, frames=2, tries=900):
    for _ in range(tries):
        answer = game.ask(command, soft=True)
        if answer.get("ok") and test(answer):
            return
        game.ask(f"frames {frames}")
    raise SystemExit(f"motion-strip: '{command}' never got there")


rows = []
game = Game()
game.ask("wait 2.6")  # the intro and the menu's fade-in
# A panel eases in: every 3 frames (0.05 s) after the tap.
game.ask("click btn_gameMode")
row = []
for i in range(5):
    row.append(game.shot(f"panel{i}"))
    game.ask("frames 3")
rows.append(("the game-mode panel easing in, 0.05 s apart", row))
game.ask("wait 0.5")
# A pressed button gives a little.
game.ask("click btn_normalMode")
game.ask("wait 0.5")
game.ask("click btn_level_1")
game.ask("wait 0.3")
game.ask("click btn_closeHowTo")
until(game, "get btn_move", lambda a: a["object"]["active"])
game.ask("wait 2.5")
row = []
game.ask("click btn_move")
for i in range(4):
    row.append(game.shot(f"press{i}"))
    game.ask("frames 2")
rows.append(("a pressed button shrinks and springs back", row))
game.close()

# The level banner, on a run the built-in bot plays.
shutil.rmtree(os.path.join(tmp, "data"), ignore_errors=True)
game = Game("--autoplay")  # it goes through the menu into a classic run by itself
until(game, "get img_banner", lambda a: a["object"]["active"], frames=1, tries=3000)
row = []
for i in range(5):
    row.append(game.shot(f"banner{i}"))
    game.ask("frames 5")
rows.append(("\"Level 2\" on a level clear", row))
game.close()

# The countdown running out, then the pause veil over the frozen game.
shutil.rmtree(os.path.join(tmp, "data"), ignore_errors=True)
game = Game()
game.ask("wait 2.6")
for button in ("btn_gameMode", "btn_normalMode", "btn_level_1"):
    game.ask("click " + button)
    game.ask("wait 0.3")
game.ask("wait 0.5")
game.ask("click btn_closeHowTo")
until(game, "get btn_move", lambda a: a["object"]["active"])
game.ask("wait 2.2")
game.ask("click btn_move")
until(game, "get Player Parent/Player", lambda a: a["object"]["Player"]["timeRemaining"] < 2.95)
row = []
for i in range(4):
    row.append(game.shot(f"timer{i}"))
    game.ask("frames 8")
game.ask("click btn_pause")
for i in range(3):
    row.append(game.shot(f"pause{i}"))
    game.ask("frames 4")
rows.append(("under 3 s the countdown grows red and pulses; pause fades a veil over the game", row))
game.close()

strips = []
for i, (caption, frames) in enumerate(rows):
    out = os.path.join(tmp, f"row{i}.png")
    subprocess.run(["montage", *frames, "-tile", f"{len(frames)}x1", "-geometry", "216x384+4+4",
                    "-background", "#1c1f2b", out], check=True)
    labelled = os.path.join(tmp, f"row{i}l.png")
    subprocess.run(["convert", out, "-background", "#1c1f2b", "-fill", "white", "-font", "DejaVu-Sans",
                    "-pointsize", "20", "label:" + caption, "+swap", "-gravity", "west", "-append", labelled],
                   check=True)
    strips.append(labelled)
target = os.path.join(root, "docs", "motion.png")
subprocess.run(["convert", *strips, "-background", "#1c1f2b", "-gravity", "west", "-append", "-strip",
                "-define", "png:compression-level=9", target], check=True)
shutil.rmtree(tmp)
print("motion-strip: wrote", target)
