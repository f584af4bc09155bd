"""The programs under test come from CTest's environment (EVOFIELD_HEADLESS,
EVOFIELD_SWEEP); the package from python/ beside the tests."""
import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python"))

import evofield  # noqa: E402

# Twelve creatures watching three neighbours each, strangers in automatic mode and
# generations bred by B; then a second run with one neighbour, so runs of two neighbour
# counts meet in one trace.
STRANGERS_SCRIPT = """\
key P
key BACKSPACE
key BACKSPACE
type 12
key ENTER
key N
key BACKSPACE
type 3
key ENTER
key S
at 2
key a
at 60
key SPACE
at 120
key SPACE
key B
at 240
key SPACE
key B
at 300
key B
at 400
key ESC
setup
key N
key BACKSPACE
type 1
key ENTER
key S
at 460
key SPACE
at 600
key B
"""


@pytest.fixture(scope="session")
def headless():
    return evofield.find_program("evofield-headless")


@pytest.fixture(scope="session")
def runner_outputs(tmp_path_factory, headless):
    """One run with every output the runner has, in a folder of its own."""
    folder = tmp_path_factory.mktemp("run")
    (folder / "run.script").write_text(STRANGERS_SCRIPT)
    common = [headless, "--script", str(folder / "run.script"), "--frames", "700", "--seed", "5"]
    subprocess.run(common + ["--trace", str(folder / "trace.jsonl"),
                             "--generations", str(folder / "generations.csv"),
                             "--record", str(folder / "run.ses")], check=True)
    subprocess.run(common + ["--trace", str(folder / "trace.jsonl.zst")], check=True)
    help_text = subprocess.run([headless, "--help"], capture_output=True, text=True).stdout
    if "--lineage" in help_text:
        subprocess.run(common + ["--lineage", str(folder / "lineage.csv")], check=True)
    return folder
