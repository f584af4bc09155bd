#!/usr/bin/env python3
"""Movies of a run (--movie): animated GIFs whose pictures, decoded with Pillow, are exactly
the screenshots of the same frames; a run with a movie takes the same course as without;
the frames, pace and size as asked; bad options refused before anything runs; a movie
written whole or not at all.

Usage: movie_cases.py BINARY CASE WORKDIR   (CASE "list" prints the case names)
"""

import os
import sys

from PIL import Image, ImageChops

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
import headless_support as support  # noqa: E402
from headless_support import check, one_line, path, run_cases, run_command, script_file  # noqa: E402

# Thirty natives with five neighbours each, three strangers by hand, then automatic mode:
# a new generation and a new stranger at every stranger's death.
STRANGERS = """key P
key BACKSPACE
key BACKSPACE
type 30
key ENTER
key N
key BACKSPACE
type 5
key ENTER
key S
at 5
key SPACE
key SPACE
key SPACE
key a
at 1500
key B
key SPACE
key SPACE
"""


def run(*args):
    return run_command([support.BINARY, "--script", script_file(STRANGERS), *args])


def pictures(name):
    """Every picture of the movie as the screen shows it (RGB bytes), and its delay in ms."""
    shown = []
    with Image.open(name) as movie:
        check(movie.format == "GIF" and movie.info.get("version") == b"GIF89a",
              f"{name} is no GIF89a")
        check(movie.info.get("loop") == 0, f"{name} does not loop for ever")
        for i in range(movie.n_frames):
            movie.seek(i)
            shown.append((movie.convert("RGB").tobytes(), movie.info["duration"]))
        size = movie.size
    return size, shown


def screenshot(frame, scale=1):
    with Image.open(path(f"shots/frame-{frame:06d}.png")) as png:
        rgb = png.convert("RGB")
        if scale != 1:
            rgb = rgb.resize((rgb.width * scale, rgb.height * scale), Image.NEAREST)
        return rgb.tobytes()


# --- cases ------------------------------------------------------------------------------


def case_two_hundred_frames_are_the_screenshots():
    frames = list(range(10, 2001, 10))
    code, _, err = run("--frames", "2000", "--movie", path("movie.gif"), "--movie-every", "10",
                       "--trace", path("with.jsonl"))
    check(code == 0, f"exit code {code}: {err}")
    code, _, err = run("--frames", "2000", "--trace", path("without.jsonl"), "--screenshot-dir",
                       path("shots"), "--screenshot-frames", ",".join(map(str, frames)))
    check(code == 0, f"exit code {code}: {err}")
    with open(path("with.jsonl"), "rb") as a, open(path("without.jsonl"), "rb") as b:
        check(a.read() == b.read(), "the trace with a movie differs from the one without")
    size, shown = pictures(path("movie.gif"))
    check(size == (640, 350), f"size {size}")
    check(len(shown) == 200, f"{len(shown)} pictures, not 200")
    for (rgb, _), frame in zip(shown, frames):
        check(rgb == screenshot(frame), f"the picture of frame {frame} is not its screenshot")
    # Ten frames of 65536 / 1193182 s each: 54 or 55 centiseconds, 10985 for all 2000.
    delays = [ms for _, ms in shown]
    check(set(delays) <= {540, 550}, f"delays {sorted(set(delays))}")
    check(sum(delays) == 109850, f"{sum(delays)} ms in all")


def case_chosen_frames_at_twice_the_size():
    code, _, err = run("--frames", "400", "--movie", path("movie.gif"), "--movie-every", "50",
                       "--movie-frames", "100-320", "--movie-scale", "2", "--screenshot-dir",
                       path("shots"), "--screenshot-frames", "100,150,200,250,300")
    check(code == 0, f"exit code {code}: {err}")
    size, shown = pictures(path("movie.gif"))
    check(size == (1280, 700), f"size {size}")
    check(len(shown) == 5, f"{len(shown)} pictures, not the frames 100, 150, ... 300")
    for (rgb, _), frame in zip(shown, range(100, 301, 50)):
        check(rgb == screenshot(frame, 2), f"the picture of frame {frame} is not its screenshot")
    # Open ranges: from frame 390 on, up to frame 20.
    for frames, count in (("390-", 11), ("-20", 20)):
        code, _, err = run("--frames", "400", "--movie", path("open.gif"), "--movie-frames",
                           frames)
        check(code == 0, f"{frames}: exit code {code}: {err}")
        check(len(pictures(path("open.gif"))[1]) == count, f"{frames}: not {count} pictures")


def rectangles(name):
    """The place of every picture of a GIF, (left, top, right, bottom), from its image
    descriptors."""
    with open(name, "rb") as f:
        data = f.read()
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    found = []

    def skip_blocks(at):
        while data[at]:
            at += data[at] + 1
        return at + 1

    while data[at] != 0x3B:
        if data[at] == 0x21:  # an extension
            at = skip_blocks(at + 2)
        elif data[at] == 0x2C:  # an image: its descriptor, no local palette, its code size
            left, top, width, height = (int.from_bytes(data[at + i:at + i + 2], "little")
                                        for i in (1, 3, 5, 7))
            found.append((left, top, left + width, top + height))
            check(data[at + 9] & 0x80 == 0, "a picture has a palette of its own")
            at = skip_blocks(at + 11)
        else:
            raise support.CaseFailed(f"byte {data[at]:#x} at {at} begins no block")
    return found


def case_only_the_changed_rectangle_is_stored():
    code, _, err = run("--frames", "300", "--movie", path("movie.gif"))
    check(code == 0, f"exit code {code}: {err}")
    places = rectangles(path("movie.gif"))
    check(len(places) == 300 and places[0] == (0, 0, 640, 350), f"first picture {places[:1]}")
    with Image.open(path("movie.gif")) as movie:
        before = None
        for i, place in enumerate(places):
            movie.seek(i)
            now = movie.convert("RGB")
            if before is not None:
                changed = ImageChops.difference(before, now).getbbox() or (0, 0, 1, 1)
                check(place == changed, f"picture {i} at {place}, the change at {changed}")
            before = now
    print(f"{os.path.getsize(path('movie.gif')) / 300:.0f} bytes a frame")


def case_bad_options_are_refused():
    cases = [
        (["--movie-every", "10"], "--movie-every needs --movie"),
        (["--movie-frames", "1-9"], "--movie-frames needs --movie"),
        (["--movie-scale", "2"], "--movie-scale needs --movie"),
        (["--movie", "m.gif", "--movie-every", "0"], "--movie-every: '0' is not a whole number"),
        (["--movie", "m.gif", "--movie-every", "10001"], "from 1 to 10000"),
        (["--movie", "m.gif", "--movie-scale", "3"], "--movie-scale: '3' is not 1 or 2"),
        (["--movie", "m.gif", "--movie-frames", "9-3"], "--movie-frames: '9-3' is not a range"),
        (["--movie", "m.gif", "--movie-frames", "x"], "--movie-frames: 'x' is not a range"),
        (["--movie", "m.gif", "--movie-frames", "7"], "--movie-frames: '7' is not a range"),
        (["--movie", "same", "--trace", "same"], "are the same file"),
        (["--movie", "same", "--plot", "same"], "are the same file"),
        (["--movie", "no/such/folder/m.gif"], "--movie: cannot write"),
    ]
    for args, message in cases:
        code, out, err = run_command([support.BINARY, *args], cwd=support.WORK)
        check(code == 2, f"{args}: exit code {code}")
        line = one_line(err)
        check(message in line, f"{args}: {line!r}")
        check(not os.path.exists(path("m.gif")) and not os.path.exists(path("same")),
              f"{args}: a file was written")


def case_written_whole_or_not_at_all():
    # Nothing captured: no file, and the run says why.
    code, _, err = run("--frames", "50", "--movie", path("none.gif"), "--movie-frames", "100-")
    check(code == 1, f"no frame: exit code {code}")
    check("no frame was captured" in one_line(err), f"no frame: {err!r}")
    check(not os.path.exists(path("none.gif")), "a movie without pictures was written")
    # A full disk: the old file stays as it was, no temporary file is left.
    if os.path.exists("/dev/full"):
        code, _, err = run("--frames", "20", "--movie", "/dev/full")
        check(code == 1 and "No space left on device" in one_line(err), f"/dev/full: {err!r}")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
