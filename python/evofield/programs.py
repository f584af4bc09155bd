"""Finding and starting evofield's programs."""
import os
import pathlib
import shutil
import subprocess

from .errors import EvofieldError

_BUILD_BIN = pathlib.Path(__file__).resolve().parent.parent.parent / "build" / "default" / "bin"
_ENVIRONMENT = {"evofield-headless": "EVOFIELD_HEADLESS", "evofield-sweep": "EVOFIELD_SWEEP"}


def find_program(name, given=None):
    """The path of `name` (evofield-headless or evofield-sweep): `given` if not None, else
    the environment's EVOFIELD_HEADLESS or EVOFIELD_SWEEP, else the project's build beside
    this package (build/default/bin/), else the one on PATH."""
    candidates = [given, os.environ.get(_ENVIRONMENT[name]), _BUILD_BIN / name,
                  shutil.which(name)]
    for candidate in candidates:
        if candidate and os.access(candidate, os.X_OK) and os.path.isfile(candidate):
            return str(candidate)
    if given:
        raise FileNotFoundError(f"{given}: no such program")
    raise FileNotFoundError(
        f"{name} was found neither in ${_ENVIRONMENT[name]}, nor in {_BUILD_BIN}, nor on PATH;"
        " build the project (scripts/test.sh) or say where it is")


def call(command, timeout=None):
    """Runs `command` (a list); its standard output as text. A non-zero exit raises
    EvofieldError with the program's last line on standard error and its exit code."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        lines = [line for line in result.stderr.splitlines() if line.strip()]
        message = lines[-1] if lines else f"{command[0]} ended without a message"
        raise EvofieldError(message, result.returncode, command)
    return result.stdout
