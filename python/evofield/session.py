"""A session file (docs/session-format.md) as tables."""
import collections
import os

import pandas as pd

from .errors import FormatError

Session = collections.namedtuple("Session", "header runs checkpoints keys pointer end")
Session.__doc__ = """A session read into tables.

header: dict with `version` (the format's), `origin`, `seed`, `mouse` (bool).
runs: one row per population made (its `c s` checkpoint): `run` (from 1), `frame`
    (frames drawn before it), `rng`, `pop`, `digest`.
checkpoints: every checkpoint: `line`, `kind` ("s" a run's start, "f" every 1000th
    frame, "e" the end), `frame`, `rng`, `pop`, `digest` (16 hex digits), `settings` and
    `world` (8 hex digits each) and `slots` (a tuple of each creature's 8 hex digits).
keys: every code the program read: `line`, `call` (the input call's number), `code`
    (0 to 255), `lead` (calls before it that already found it), `ticks` (clock ticks
    since the session began, 18.2 a second).
pointer: every pointer reading that changed: `line`, `call`, `x`, `y`, `buttons`
    (bit 0 left, 1 right, 2 middle), `ticks`.
end: dict with `kind` ("quit", "frame" or "call") and `call`."""

_HEADER_DEFAULTS = {"origin": "", "seed": 0, "mouse": True}


def read_session(path):
    """Reads and checks a session file; a file that is not a session, is cut short or is of
    a newer format raises FormatError naming the line."""
    path = os.fspath(path)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise FormatError(path, error.strerror or str(error)) from None
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        lines = data.decode("ascii").split("\n")
    except UnicodeDecodeError:
        raise FormatError(path, "not an evofield session (not ASCII text)", 1) from None
    if lines and lines[-1] == "":
        lines.pop()
    else:
        raise FormatError(path, "cut short: the last line has no line end", len(lines))
    lines = [line.rstrip("\r") for line in lines]
    first = lines[0].split() if lines else []
    if len(first) != 2 or first[0] != "evofield-session" or not first[1].isdigit():
        raise FormatError(path, "not an evofield session", 1)
    if int(first[1]) > 1:
        raise FormatError(path, f"a session of format version {first[1]}, newer than 1", 1)

    header = dict(_HEADER_DEFAULTS, version=int(first[1]))
    checkpoints, keys, pointer, end = [], [], [], None
    call, ticks = 0, 0
    events_began = False
    for number, line in enumerate(lines[1:], 2):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if end is not None:
            raise FormatError(path, "a line after the end line", number)
        try:
            tag = words[0]
            if tag in ("origin", "seed", "mouse") and not events_began:
                header[tag] = (words[1] if tag == "origin" else
                               int(words[1]) if tag == "seed" else words[1] == "1")
                continue
            events_began = True
            if tag == "t":
                ticks = int(words[1])
            elif tag == "k":
                call += int(words[1])
                keys.append({"line": number, "call": call, "code": int(words[2]),
                             "lead": int(words[3]), "ticks": ticks})
            elif tag == "p":
                call += int(words[1])
                pointer.append({"line": number, "call": call, "x": int(words[2]),
                                "y": int(words[3]), "buttons": int(words[4]), "ticks": ticks})
            elif tag == "c":
                checkpoints.append({"line": number, "kind": words[1], "frame": int(words[2]),
                                    "rng": int(words[3]), "pop": int(words[4]),
                                    "digest": words[5], "settings": words[6],
                                    "world": words[7], "slots": tuple(words[8:])})
            elif tag == "end":
                end = {"kind": words[1], "call": int(words[2])}
            else:
                raise FormatError(path, f"an unknown line {tag!r}", number)
        except (IndexError, ValueError):
            raise FormatError(path, f"a {words[0]!r} line without its fields", number) from None
    if end is None:
        raise FormatError(path, "cut short: no end line", len(lines))

    checkpoint_columns = ["line", "kind", "frame", "rng", "pop", "digest", "settings", "world",
                          "slots"]
    checkpoint_table = pd.DataFrame(checkpoints, columns=checkpoint_columns)
    runs = checkpoint_table[checkpoint_table["kind"] == "s"][["frame", "rng", "pop", "digest"]]
    runs.insert(0, "run", range(1, len(runs) + 1))
    return Session(header, runs.reset_index(drop=True), checkpoint_table,
                   pd.DataFrame(keys, columns=["line", "call", "code", "lead", "ticks"]),
                   pd.DataFrame(pointer, columns=["line", "call", "x", "y", "buttons", "ticks"]),
                   end)
