#!/usr/bin/env python3
"""The layer check itself: a planted include or link from a folder above is found, one
from below or from the same folder is not."""
import pathlib
import subprocess
import sys
import tempfile

CHECKER = pathlib.Path(__file__).with_name("check_layers.py")

CASES = [
    # (file, text, breach expected)
    ("sim/world.h", '#include "app/application.h"\n', True),
    ("platform/display.h", '#include "platform/sdl/sdl_backend.h"\n', True),
    ("platform/sdl/a.cpp", '#include "platform/web/web_backend.h"\n', True),
    ("programs/page/main.cpp", '#include "programs/headless/options.h"\n', True),
    ("platform/host/CMakeLists.txt", "target_link_libraries(platform_host PUBLIC sim)\n", True),
    ("ui/setup_screen.cpp", '#include "sim/world.h"\n#include "ui/pointer_device.h"\n', False),
    ("harness/session/player.cpp", '#include "harness/script.h"\n', False),
    ("programs/window/main.cpp", '#include "platform/sdl/sdl_backend.h"\n', False),
    ("tests/sim/x_test.cpp", '#include "programs/headless/options.h"\n', False),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for number, (path, text, expected) in enumerate(CASES):
            # Each case a tree of its own, with the library `sim` made in sim/.
            tree = pathlib.Path(work) / str(number)
            (tree / "sim").mkdir(parents=True)
            (tree / "sim" / "CMakeLists.txt").write_text("add_library(sim STATIC a.cpp)\n")
            target = tree / path
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(text)
            result = subprocess.run([sys.executable, str(CHECKER), str(tree)],
                                    capture_output=True, text=True)
            found = result.returncode == 1 and result.stdout.strip() != ""
            if found != expected:
                failures += 1
                print(f"{path}: breach expected {expected}, checker said {result.returncode}: "
                      f"{result.stdout.strip()}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
