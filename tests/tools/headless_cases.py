#!/usr/bin/env python3
"""End-to-end cases of evofield-headless: the whole program, driven by scripts.

Usage: headless_cases.py BINARY CASE WORKDIR   (CASE "list" prints the case names)
"""

import json
import math
import os
import signal
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies left in the source tree
import headless_support as support  # noqa: E402
# The README pictures' own reader of the runner's PNGs, which a case below checks.
IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "images")
sys.path.insert(0, IMAGES)
from stretch import read_palette_png  # noqa: E402
from headless_support import (check, end_text, one_line, path, read_trace,  # noqa: E402
                              run_command, run_cases, script_file, without_digest)


def run(script=None, *args, stdin=None):
    """Runs the binary; returns (exit code, stdout, stderr)."""
    command = [support.BINARY]
    if script is not None:
        command += ["--script", script_file(script)]
    command += list(args)
    return run_command(command, input=stdin, timeout=120)


def traced(script, *args, expect_code=0):
    """Runs with a trace; returns the parsed lines after checking the exit code."""
    code, _, err = run(script, "--trace", path("trace.jsonl"), *args)
    check(code == expect_code, f"exit code {code}, expected {expect_code}; stderr: {err}")
    return read_trace(path("trace.jsonl"))


def of_type(lines, kind):
    return [line for line in lines if line["type"] == kind]


def end_of(lines):
    check(lines and lines[-1]["type"] == "end", "the trace has no end line")
    return without_digest(lines[-1])


# --- cases ------------------------------------------------------------------------------


def case_setup_edit_by_keys():
    lines = traced(
        "key P\nkey BACKSPACE\nkey BACKSPACE\ntype 7\nkey ENTER\n"
        "key m\nkey LEFT\nkey LEFT\nkey DELETE\ntype 5\nkey ENTER\n"
        "key E\nkey BACKSPACE\nkey BACKSPACE\ntype 123456789\nkey ENTER\n"  # 9 characters fit, then the bound holds
        "key S\n", "--frames", "2")
    start = of_type(lines, "start")[0]
    settings = start["settings"]
    check(settings["PopulationSize"] == 7, f"PopulationSize {settings['PopulationSize']}")
    check(settings["MutationFactor"] == 0.35, f"MutationFactor {settings['MutationFactor']}")
    check(settings["EnergyFactor"] == 100000, f"EnergyFactor {settings['EnergyFactor']}")
    check(start["pop"] == 7 and len(start["creatures"]) == 7, "population of 7 expected")
    check(list(settings)[:3] == ["FieldWidth", "FieldHeight", "EnergyFactor"], "settings order")
    check(len(settings) == 14, "fourteen settings expected")
    check(end_of(lines) == {"type": "end", "frame": 2, "reason": "frames"}, "end line")


def case_setup_edit_by_mouse():
    # Row 2 (Num of neighbors) lies at heights 28..55; START EVOLUTION at 256..270.
    lines = traced("click 560 40\nkey BACKSPACE\nkey 5\nkey ENTER\nclick 600 263\n",
                   "--frames", "1")
    start = of_type(lines, "start")[0]
    check(start["settings"]["NeighbourCount"] == 5, "NeighbourCount 5 expected")
    for creature in start["creatures"]:
        check(len(creature["neighbours"]) == 5, "five neighbours each")
        check("fitness" not in creature, "no fitness in a start line")
        check(all(1 <= n <= start["pop"] for n in creature["neighbours"]), "slot numbers")


def case_strangers_hunted_and_dying():
    script = "key S\nat 5\n" + "key SPACE\n" * 5
    lines = traced(script, "--frames", "3000")
    frames = of_type(lines, "frame")
    check(frames[3]["pop"] == 20 and frames[4]["pop"] == 21, "a stranger a frame from frame 5")
    check(frames[8]["pop"] == 25, "five strangers added")
    strangers = [c for c in frames[8]["creatures"] if c["kind"] == 1]
    check(len(strangers) == 5 and all(c["colour"] == 13 for c in strangers), "stranger look")
    check(all(c["kind"] == 0 for c in frames[8]["creatures"][:20]), "natives in low slots")
    # A stranger that dies is removed within its frame step: the count of strangers drops.
    def strangers_in(f):
        return sum(c["kind"] == 1 for c in f["creatures"])
    deaths = [i for i in range(9, len(frames))
              if strangers_in(frames[i]) < strangers_in(frames[i - 1])]
    check(deaths, "no stranger died in 3000 frames")
    first = frames[deaths[0]]
    check(first["generation_over"] and not frames[deaths[0] - 1]["generation_over"],
          "a death marks the generation over")
    check(first["pop"] == frames[deaths[0] - 1]["pop"] - 1, "the dead stranger is removed")
    check(all(c["colour"] != 2 for f in frames for c in f["creatures"]), "no corpse is kept")
    check(any(c["kind"] == 1 and 0 < c["energy"] < 10 for f in frames for c in f["creatures"]),
          "strangers lose energy when they are touched")
    check(all(f["generation"] == 0 for f in frames), "no generation change without A or B")


def case_automatic_mode_changes_generations():
    lines = traced("key S\nat 2\nkey A\nkey SPACE\n", "--frames", "4000", "--generations",
                   path("gens.csv"))
    frames = of_type(lines, "frame")
    check(frames[1]["auto"] and not frames[0]["auto"], "A switches automatic mode on")
    last = frames[-1]
    check(last["generation"] >= 2, f"only {last['generation']} generation changes")
    check(last["total_fitness"] != 0, "total fitness is set by a generation change")
    check(frames[0]["total_fitness"] == 0, "total fitness is 0 before the first change")
    gens = [f["generation"] for f in frames]
    check(gens == sorted(gens), "the generation counter never goes back")
    with open(path("gens.csv"), encoding="ascii") as f:
        rows = f.read().splitlines()
    check(rows[0].startswith("run,frame,generation,natives,total_fitness,avg_spd,avg_acc,"
                             "avg_dll,avg_cll,"), "CSV header")
    check(len(rows) == 2 + last["generation"], "a row per population and per change")
    check(rows[1].startswith("1,0,0,20,"), f"first row {rows[1]}")
    check(rows[2].split(",")[2] == "1", "second row is generation 1")


def case_until_generation_ends_in_the_frame_of_that_change():
    script = "key S\nat 2\nkey A\nkey SPACE\n"
    lines = traced(script, "--until-generation", "3", "--generations", path("gens3.csv"),
                   "--provenance", path("gens3.json"))
    with open(path("gens3.csv"), encoding="ascii") as f:
        rows = [r.split(",") for r in f.read().splitlines()[1:]]
    check([r[2] for r in rows] == ["0", "1", "2", "3"], f"generations {[r[2] for r in rows]}")
    end = lines[-1]
    check(end["type"] == "end" and end["reason"] == "generations", f"end {end}")
    # The frame of the third change is shown and traced, and is the last.
    check(end["frame"] == int(rows[-1][1]) == of_type(lines, "frame")[-1]["frame"],
          f"end frame {end['frame']} against the change in frame {rows[-1][1]}")
    with open(path("gens3.json"), encoding="ascii") as f:
        provenance = json.load(f)
    check(provenance["end"] == "generations" and provenance["until_generation"] == 3 and
          provenance["frames"] == 0, f"provenance {provenance}")
    # The same run to that frame by a frame limit draws the same numbers, one by one.
    code, _, err = run(script, "--frames", str(end["frame"]), "--provenance", path("same.json"))
    check(code == 0, err)
    with open(path("same.json"), encoding="ascii") as f:
        same = json.load(f)
    check(same["draws"] == provenance["draws"] > 0 and same["digest"] == provenance["digest"],
          f"draws {same['draws']} against {provenance['draws']}")
    check("until_generation" not in same, "left out when not given")
    # A frame limit that comes first still ends the run, as frames.
    lines = traced(script, "--until-generation", "1000", "--frames", "300")
    check(lines[-1]["reason"] == "frames" and lines[-1]["frame"] == 300, f"{lines[-1]}")
    for bad in ("0", "-1", "x", "99999999999999999999"):
        code, _, err = run(script, "--until-generation", bad)
        check(code == 2 and "--until-generation" in one_line(err), f"{bad}: {code} {err}")


def case_plot_is_a_chart():
    script = "key S\nat 2\nkey A\nkey SPACE\n"
    code, _, err = run(script, "--frames", "4000", "--plot", path("plot.png"))
    check(code == 0, err)
    height = check_chart_png(path("plot.png"))
    check(height > 1000, "a panel for the fitness and for each of the seven genes")
    code, _, err = run(script, "--frames", "4000", "--plot", path("plot.svg"))
    check(code == 0, err)
    with open(path("plot.svg"), encoding="utf-8") as f:
        check(f.read(200).startswith("<?xml"), "the plot as SVG")
    # Without a generation change the picture says so, in place of empty panels.
    code, _, err = run("key S\n", "--frames", "50", "--plot", path("none.png"))
    check(code == 0, err)
    check(check_chart_png(path("none.png")) < 400, "only the note")


GENE_NAMES = ["spd", "rebound", "acc", "dll", "hunt", "cll", "clash"]


def read_table(name):
    with open(path(name), encoding="ascii", newline="") as f:
        text = f.read()
    check(text.endswith("\n") and "\r" not in text and '"' not in text, "plain CSV lines")
    lines = text.splitlines()
    header = lines[0].split(",")
    return header, [dict(zip(header, line.split(","))) for line in lines[1:]]


def case_generations_table_has_the_whole_generation():
    # Two runs in automatic mode: the second one's first row must not carry the first
    # run's total fitness, though the trace shows the World's value as it stands.
    script = ("key S\nat 2\nkey A\nkey SPACE\nat 1500\nkey ESC\nsetup\nkey m\n"
              "key BACKSPACE\nkey BACKSPACE\nkey BACKSPACE\nkey BACKSPACE\nkey BACKSPACE\n"
              "type 0.9\nkey ENTER\nkey e\nkey BACKSPACE\nkey BACKSPACE\nkey BACKSPACE\n"
              "type 5\nkey ENTER\nkey S\n")
    lines = traced(script, "--frames", "3000", "--generations", path("full.csv"),
                   "--provenance", path("run.json"))
    header, rows = read_table("full.csv")
    check(header == ["run", "frame", "generation", "natives", "total_fitness", "avg_spd",
                     "avg_acc", "avg_dll", "avg_cll", "strangers", "fitness_best",
                     "fitness_mean", "fitness_low"] +
          [f"{kind}_{g}" for g in GENE_NAMES for kind in ("mean", "sd")], f"header {header}")
    check(all(len(r) == len(header) for r in rows), "every row has every column")
    starts = of_type(lines, "start")
    firsts = [r for r in rows if r["generation"] == "0"]
    check(len(firsts) == 2 == len(starts), "a first row per run")
    second_start = [f for f in of_type(lines, "frame") if f["frame"] == starts[1]["frame"] + 1]
    check(second_start[0]["total_fitness"] != 0, "the trace keeps the World's value")
    for row, start in zip(firsts, starts):
        check(row["total_fitness"] == "0", f"run {row['run']} carries a total fitness over")
        check(row["fitness_best"] == row["fitness_mean"] == row["fitness_low"] == "",
              "a new population has no ended generation")
        natives = [c for c in start["creatures"] if c["kind"] == 0]
        check(int(row["natives"]) == len(natives), "natives")
        check(int(row["strangers"]) == len(start["creatures"]) - len(natives), "strangers")
        for g, name in enumerate(GENE_NAMES):
            values = [c["genes"][g] for c in natives]
            mean = 0.0
            for v in values:
                mean += v
            mean /= len(values)
            squares = 0.0
            for v in values:
                squares += (v - mean) * (v - mean)
            check(float(row[f"mean_{name}"]) == mean, f"mean_{name}")
            check(float(row[f"sd_{name}"]) == math.sqrt(squares / len(values)), f"sd_{name}")
    changes = [r for r in rows if r["generation"] != "0"]
    check(len(changes) >= 4, f"only {len(changes)} generation changes")
    for r in changes:
        best, mean, low = int(r["fitness_best"]), float(r["fitness_mean"]), int(r["fitness_low"])
        check(low <= mean <= best, f"fitnesses {low} {mean} {best}")
        # The roulette's range: the raw fitnesses raised so that the least fit has 0.
        shifted = mean * int(r["natives"]) - min(low, 0) * int(r["natives"])
        check(abs(float(r["total_fitness"]) - shifted) < 1e-6, f"total {r['total_fitness']}")
    check(any(int(r["fitness_low"]) < 0 for r in changes), "raw, not shifted, fitnesses")
    with open(path("run.json"), encoding="ascii") as f:
        text = f.read()
    provenance = json.loads(text)
    check(provenance["seed"] == 0 and provenance["frames"] == 3000, "seed and frames")
    check(provenance["end"] == "frames" and provenance["frames_drawn"] == 3000, "the end")
    check([s["MutationFactor"] for s in provenance["settings"]] == [0.3, 0.9],
          "the settings of each population")
    check(provenance["settings"][0]["PopulationSize"] == 20, "the size as entered")
    check(len(provenance["script_digest"]) == 16 and provenance["version"], "digest, version")
    check(provenance["digest"] == lines[-1]["digest"], "the run digest of the trace")
    check(not os.path.exists(path("run.json.part")), "no temporary file left")
    # Nothing of the machine or the moment: a second run writes the same bytes, in place
    # of the first run's file.
    code, _, err = run(script, "--frames", "3000", "--provenance", path("run.json"))
    check(code == 0, err)
    with open(path("run.json"), encoding="ascii") as f:
        check(f.read() == text, "the provenance differs between two runs")


def case_provenance_only_for_a_run_that_ended_well():
    if os.path.exists(path("stall.json")):
        os.remove(path("stall.json"))
    code, _, _ = run("hold 600 263 L\n", "--provenance", path("stall.json"))
    check(code == 3, f"a stall, exit {code}")
    check(not os.path.exists(path("stall.json")), "a stalled run has no provenance")
    code, _, err = run(None, "--provenance", path("no/such/run.json"))
    check(code == 2 and "--provenance" in one_line(err), f"provenance path: {err}")


def case_escape_and_a_second_run_counts_strangers():
    lines = traced("key S\nat 3\nkey SPACE\nkey SPACE\nkey SPACE\nat 10\nkey ESC\n"
                   "setup\nkey S\n", "--frames", "14")
    starts = of_type(lines, "start")
    check(len(starts) == 2, "two runs expected")
    frames = of_type(lines, "frame")
    at_escape = [f for f in frames if f["frame"] == 10][0]
    check(starts[1]["frame"] == 10, "the second run starts after frame 10")
    check(starts[1]["settings"]["PopulationSize"] == at_escape["pop"], "the live count")
    check(starts[1]["pop"] == at_escape["pop"], "the second population counts the strangers")
    check(all(c["kind"] == 0 for c in starts[1]["creatures"]), "only natives at a start")
    check(frames[-1]["frame"] == 14, "frames are counted across runs")


def case_quitting():
    code, out, err = run("key ESC\n", "--trace", "-")
    check(code == 0 and err == "", f"quit: {code} {err}")
    check(end_text(0, "quit").fullmatch(out.rstrip("\n")) and out.count("\n") == 1,
          f"quit trace {out!r}")
    lines = traced("key S\nat 3\nkey ESC\nsetup\nkey ESC\n")
    check(end_of(lines) == {"type": "end", "frame": 3, "reason": "quit"}, "quit after a run")
    code, out, _ = run(None, "--frames", "0", "--script", "-", "--trace", "-",
                       stdin=b"key S\nat 2\nkey esc\nsetup\nclick 600 293\n")
    check(code == 0 and end_text(2, "quit").fullmatch(out.splitlines()[-1]),
          "EXIT PROGRAM by mouse")


def case_script_runs_out_at_setup():
    lines = traced("key S\nat 4\nkey ESC\nsetup\nkey P\n")
    check(end_of(lines) == {"type": "end", "frame": 4, "reason": "script"}, "script end")
    code, out, _ = run("", "--trace", "-")
    check(code == 0 and end_text(0, "script").fullmatch(out.rstrip("\n")) and
          out.count("\n") == 1, "empty script")


def case_script_errors():
    cases = [
        ("key S\n\nkey ENTR\n", "script:3: unknown key 'ENTR'"),
        ("at 10\nat 9\n", "script:2: at 9 comes after at 10"),
        ("click 1\n", "script:1: missing X and Y after 'click'"),
        ("key S\nfly\n", "script:2: unknown event 'fly'"),
        (b"key S\n\x00\xff\x01binary\n", "script:2: unknown event '\\x00\\xFF\\x01binary'"),
    ]
    for script, message in cases:
        if os.path.exists(path("trace.jsonl")):
            os.remove(path("trace.jsonl"))
        code, out, err = run(script, "--trace", path("trace.jsonl"))
        check(code == 2, f"{message}: exit code {code}")
        check(one_line(err) == message, f"stderr {err!r}, expected {message!r}")
        check(not os.path.exists(path("trace.jsonl")), "nothing runs after a script error")
    code, _, err = run("key " + "X" * 3_000_000 + "\n")
    check(code == 2 and len(one_line(err)) < 100, "a megabyte line")
    code, _, err = run(bytes(range(256)) * 4096)
    check(code == 2 and one_line(err).startswith("script:1: "), "binary script")
    code, _, err = run(None, "--script", path("no-such.script"))
    check(code == 2 and "no-such.script" in one_line(err), "missing script")
    for args in (["--frames", "-3"], ["--seed", "x"], ["--nonsense"], ["--display-fault", "x"],
                 ["--screenshot-frames", "1,a", "--screenshot-dir", support.WORK], ["extra"]):
        code, _, err = run(None, *args)
        check(code == 2, f"{args}: exit {code}")
        one_line(err)
    code, out, _ = run(None, "--help")
    check(code == 0 and "--script" in out and "--screenshot-frames" in out, "help")


def case_script_text_forms():
    # A byte order mark at the start, and lines ended by CR alone or by CR LF, read as LF.
    expected = traced("key S\nat 3\nkey ESC\nsetup\nkey ESC\n")
    for text in (b"\xef\xbb\xbfkey S\rat 3\rkey ESC\rsetup\rkey ESC\r",
                 b"\xef\xbb\xbfkey S\r\nat 3\r\nkey ESC\r\nsetup\r\nkey ESC"):
        check(traced(text) == expected, f"{text!r} runs otherwise")
    check(end_of(expected) == {"type": "end", "frame": 3, "reason": "quit"}, "quit at frame 3")
    code, _, err = run(b"key S\r\rfly\r")
    check(code == 2 and one_line(err) == "script:3: unknown event 'fly'", f"{code} {err}")


def case_stalls():
    cases = [
        # A frame gate while the program sits at the setup screen.
        ("at 5\nkey A\n", "no script line was delivered", 0),
        # The editor waits for a key; only a click is left.
        ("key P\nclick 500 10\nkey S\n", "script:2: click 500 10", 0),
        # START with the button held: the shell waits for its release for ever.
        ("hold 600 263 L\n", "script:1: hold 600 263 L", 0),
        # After a run: the held button opens row 1's editor, which cannot take a click.
        ("key S\nat 3\nkey ESC\nsetup\nhold 600 10 L\nclick 600 100\n",
         "script:6: click 600 100", 3),
    ]
    for script, named, frame in cases:
        code, _, err = run(script, "--trace", path("trace.jsonl"))
        check(code == 3, f"{script!r}: exit code {code}")
        line = one_line(err)
        check(line.startswith("stall") and named in line, f"stall message {line!r}")
        end = end_of(read_trace(path("trace.jsonl")))
        check(end == {"type": "end", "frame": frame, "reason": "stall"}, f"end {end}")


def case_start_line_comes_before_the_wait_for_release():
    # A button held through S: the run stalls in the wait for its release, after the setup
    # screen has made the population, so the start line is there, the same as without the hold.
    held = "hold 500 231 L\nkey S\nrelease\n"
    cases = [
        ("", 0),                                # the first run
        ("key S\nat 3\nkey ESC\nsetup\n", 3),  # a later run, mid-trace
    ]
    for before, frame in cases:
        lines = traced(before + held, expect_code=3)
        check(end_of(lines) == {"type": "end", "frame": frame, "reason": "stall"}, "stall end")
        starts = of_type(lines, "start")
        check(starts and starts[-1]["frame"] == frame and lines[-2] == starts[-1],
              f"no start line of frame {frame} right before the end")
        stalled = starts[-1]
        free = of_type(traced(before + "key S\n", "--frames", str(frame + 1)), "start")[-1]
        check(stalled == free, "the held button changed the start line")


def case_bad_paths():
    code, _, err = run(None, "--trace", path("no/such/dir/t.jsonl"))
    check(code == 2 and "trace" in one_line(err), f"trace path: {code} {err}")
    code, _, err = run(None, "--generations", path("no/such/g.csv"))
    check(code == 2 and "generations" in one_line(err), "generations path")
    with open(path("a-file"), "w") as f:
        f.write("x")
    code, _, err = run(None, "--screenshot-dir", path("a-file"), "--screenshot-frames", "1")
    check(code == 2 and "a-file" in one_line(err), "screenshot dir on a file")
    code, _, err = run(None, "--plot", path("no/such/p.png"))
    check(code == 2, "plot path")
    if os.path.exists("/dev/full"):
        code, _, err = run(None, "--trace", "/dev/full", "--frames", "50")
        check(code == 1 and "No space left" in one_line(err), f"full disk: {code} {err}")
    # A screenshot's folder that does not exist is found before the run: nothing written.
    if os.path.exists(path("trace.jsonl")):
        os.remove(path("trace.jsonl"))
    code, _, err = run("key S\nat 3\nscreenshot " + path("no/such/s.png") + "\n",
                       "--trace", path("trace.jsonl"))
    check(code == 2 and one_line(err).startswith("evofield-headless: script:3: screenshot") and
          "s.png" in err, f"screenshot path: {code} {err}")
    check(not os.path.exists(path("trace.jsonl")), "nothing runs after a bad screenshot path")


def case_file_names_in_utf8():
    # Every file the runner reads or writes may lie below, and be called by, a name with
    # letters of any script.
    folder = path("Grüße-Ω-日本")
    os.makedirs(folder, exist_ok=True)
    named = lambda name: os.path.join(folder, name)
    with open(named("läuft.script"), "w", encoding="utf-8") as f:
        f.write("key S\nat 2\nscreenshot " + named("bild-é.png") + "\n")
    code, _, err = run_command([support.BINARY, "--script", named("läuft.script"), "--frames", "3",
                                "--trace", named("spur-ø.jsonl"),
                                "--screenshot-dir", named("bilder-ß"), "--screenshot-frames", "3",
                                "--generations", named("gen-ü.csv"),
                                "--plot", named("plot-ñ.png")], timeout=120)
    check(code == 0, f"exit {code}: {err}")
    check(end_of(read_trace(named("spur-ø.jsonl")))["frame"] == 3, "the trace's last frame")
    for name in ("bild-é.png", os.path.join("bilder-ß", "frame-000003.png")):
        check_png(named(name))
    check(os.path.getsize(named("gen-ü.csv")) > 0, "no generations table")
    check(os.path.getsize(named("plot-ñ.png")) > 0, "no plot")
    code, _, err = run_command([support.BINARY, "--script", named("fehlt-ä.script")])
    check(code == 2 and named("fehlt-ä.script") in one_line(err), f"a missing script: {err!r}")


def check_png(name, size=(640, 350)):
    with open(name, "rb") as f:
        head = f.read(33)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{name} is not a PNG")
    width, height, depth, colour_type = struct.unpack(">IIBB", head[16:26])
    check((width, height) == size and colour_type == 3, f"{name}: {width}x{height}")


def check_chart_png(name):
    """A chart: a true-colour PNG of the charts' width."""
    with open(name, "rb") as f:
        head = f.read(33)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{name} is not a PNG")
    width, height, depth, colour_type = struct.unpack(">IIBB", head[16:26])
    check(width == 1100 and height > 300 and colour_type in (2, 6), f"{name}: {width}x{height}")
    return height


def png_pixels(name):
    """Palette indices of an 8-bit palette PNG, as a list of rows."""
    return read_palette_png(name)[2]


def case_frame_picture_shows_the_divider():
    shot = path("divider.png")
    code, _, err = run("key S\nat 5\nscreenshot " + shot + "\n", "--frames", "6")
    check(code == 0, f"exit {code}: {err}")
    rows = png_pixels(shot)
    column = [row[476] for row in rows]
    # Creatures at the field's right edge may cover a few pixels of the white line.
    check(column.count(15) >= 330, f"divider at x = 476: {column.count(15)} white pixels")
    check(all(row[478] != 15 for row in rows[::7]), "the divider is one pixel wide")


def case_screenshots():
    shots = path("shots")
    code, _, err = run("screenshot " + path("setup.png") + "\nkey S\nat 2\nscreenshot " +
                       path("frame2.png") + "\n", "--frames", "3", "--screenshot-dir", shots,
                       "--screenshot-frames", "3,1")
    check(code == 0, f"exit {code}: {err}")
    for name in (path("setup.png"), path("frame2.png"), os.path.join(shots, "frame-000001.png"),
                 os.path.join(shots, "frame-000003.png")):
        check_png(name)
    check(not os.path.exists(os.path.join(shots, "frame-000002.png")), "only chosen frames")


def case_pictures_at_four_to_three():
    # The README's pictures: the page's 350 rows shown as 480, each the nearest source row.
    stretch = os.path.join(IMAGES, "stretch.py")
    shot = path("page.png")
    code, _, err = run("key S\nat 5\nscreenshot " + shot + "\n", "--frames", "6")
    check(code == 0, f"exit {code}: {err}")
    code, _, err = run_command([sys.executable, stretch, shot, path("page-4x3.png")])
    check(code == 0, f"stretch.py: {code} {err}")
    check_png(path("page-4x3.png"), (640, 480))
    source, shown = png_pixels(shot), png_pixels(path("page-4x3.png"))
    picks = [(2 * y + 1) * 350 // 960 for y in range(480)]
    check(all(shown[y] == source[picks[y]] for y in range(480)), "a row is not its nearest")
    check(sorted(set(picks)) == list(range(350)), "every row of the page is shown")


def case_pictures_nobody_captures_change_nothing():
    # Frames whose picture no screenshot can take are left undrawn: a screenshot of the
    # script still shows exactly the picture of the frame before it, the same as the
    # --screenshot-frames picture of a run that draws every frame, and the trace and the
    # table are the same whether or not anything is photographed.
    setup = ("key P\nkey BACKSPACE\nkey BACKSPACE\ntype 35\nkey ENTER\nkey S\n"
             "at 2\nkey a\nkey SPACE\n")
    shots = path("every")
    code, _, err = run(setup, "--frames", "400", "--trace", path("drawn.jsonl"),
                       "--generations", path("drawn.csv"), "--screenshot-dir", shots,
                       "--screenshot-frames", ",".join(str(f) for f in range(1, 401)))
    check(code == 0, f"exit {code}: {err}")
    code, _, err = run(setup, "--frames", "400", "--trace", path("bare.jsonl"),
                       "--generations", path("bare.csv"))
    check(code == 0, f"exit {code}: {err}")
    for a, b in (("drawn.jsonl", "bare.jsonl"), ("drawn.csv", "bare.csv")):
        with open(path(a), "rb") as x, open(path(b), "rb") as y:
            check(x.read() == y.read(), f"{a} and {b} differ")
    # The block of frame 3 waits for the SPACE of frame 3: its screenshot comes at frame
    # 4's key test. The others come at their own frame's key test.
    takes = {3: 3, 57: 56, 58: 57, 200: 199, 399: 398}
    script = setup + "".join(f"at {k}\nscreenshot {path(f'take-{k}.png')}\n" for k in takes)
    code, _, err = run(script, "--frames", "400")
    check(code == 0, f"exit {code}: {err}")
    for k, shown in takes.items():
        with open(path(f"take-{k}.png"), "rb") as x:
            with open(os.path.join(shots, f"frame-{shown:06d}.png"), "rb") as y:
                check(x.read() == y.read(), f"screenshot at frame {k} is not frame {shown}")


EVOLUTION = "key S\nat 2\nkey a\nkey SPACE\nat 2000\nkey B\nat 2500\nkey ESC\nsetup\nkey S\n"


def case_trace_every_keeps_multiples_and_generation_changes():
    code, _, err = run(EVOLUTION, "--frames", "4000", "--trace", path("full.jsonl"))
    check(code == 0, err)
    code, _, err = run(EVOLUTION, "--frames", "4000", "--trace", path("sparse.jsonl"),
                       "--trace-every", "250")
    check(code == 0, err)
    with open(path("full.jsonl"), encoding="ascii") as f:
        full = f.read().splitlines()
    with open(path("sparse.jsonl"), encoding="ascii") as f:
        sparse = f.read().splitlines()
    # A frame line whose generation count moved on, within a run, is a frame with a change.
    kept, previous = [], None
    for text in full:
        line = json.loads(text)
        if line["type"] == "start":
            previous = 0
        if line["type"] != "frame" or line["frame"] % 250 == 0 or line["generation"] != previous:
            kept.append(text)
        if line["type"] == "frame":
            previous = line["generation"]
    check(sparse == kept, f"{len(sparse)} lines kept, {len(kept)} expected")
    changes = [json.loads(t) for t in sparse if '"type":"frame"' in t and
               json.loads(t)["frame"] % 250 != 0]
    check(len(changes) >= 3, "frames with a generation change are kept")
    for args, named in ((["--trace-every", "0", "--trace", path("x.jsonl")], "--trace-every"),
                        (["--trace-every", "5"], "--trace")):
        code, _, err = run(None, *args)
        check(code == 2 and named in one_line(err), f"{args}: {code} {err}")


def zstd_text(name):
    code, out, err = run_command(["zstd", "-dcq", name])
    check(code == 0, f"zstd cannot read {name}: {err}")
    return out


def case_compressed_trace_holds_the_same_lines():
    code, _, err = run(EVOLUTION, "--frames", "4000", "--trace", path("plain.jsonl"))
    check(code == 0, err)
    code, _, err = run(EVOLUTION, "--frames", "4000", "--trace", path("packed.jsonl.zst"))
    check(code == 0, err)
    with open(path("plain.jsonl"), encoding="ascii") as f:
        plain = f.read()
    check(zstd_text(path("packed.jsonl.zst")) == plain, "the compressed trace differs")
    check(os.path.getsize(path("packed.jsonl.zst")) * 4 < len(plain), "hardly compressed")
    # Stopped by a signal in the middle: the stream is closed, and holds whole lines.
    process = subprocess.Popen([support.BINARY, "--script", script_file(EVOLUTION), "--frames",
                                "0", "--trace", path("stopped.jsonl.zst")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(1.0)
    process.send_signal(signal.SIGINT)
    _, err = process.communicate(timeout=60)
    check(process.returncode == 128 + signal.SIGINT, f"exit {process.returncode}: {err}")
    code, _, err = run_command(["zstd", "-tq", path("stopped.jsonl.zst")])
    check(code == 0, f"the stopped stream is not whole: {err}")
    text = zstd_text(path("stopped.jsonl.zst"))
    check(text.endswith("\n") and len(text) > len(plain) // 4, "whole lines")
    check(text.startswith(plain[:len(plain) // 4]), "the same run")


def case_without_a_mouse():
    # Clicks pass without effect; the keys alone run the program.
    lines = traced("click 600 263\nkey S\nat 2\nkey ESC\nsetup\nclick 600 293\n", "--no-mouse")
    check(len(of_type(lines, "start")) == 1, "the key started the run, not the click")
    check(end_of(lines) == {"type": "end", "frame": 2, "reason": "script"}, "script end")


def case_display_faults():
    code, out, _ = run(None, "--display-fault", "register")
    check(code == 1 and out.startswith("Error registering driver: "), f"register: {out!r}")
    code, out, _ = run(None, "--display-fault", "graphics")
    check(code == 1 and out == "Graphics error:Graphics hardware not detected\n",
          f"graphics: {code} {out!r}")


def case_runs_repeat_exactly():
    script = "key S\nat 3\nkey SPACE\nkey B\nat 40\nkey A\n"
    traced(script, "--frames", "120")
    with open(path("trace.jsonl"), "rb") as f:
        first = f.read()
    traced(script, "--frames", "120")
    with open(path("trace.jsonl"), "rb") as f:
        check(f.read() == first, "two runs of one script differ")
    seeded = traced(script, "--frames", "2", "--seed", "4294967295")
    check(of_type(seeded, "start")[0]["rng"] != json.loads(first.split(b"\n")[0])["rng"],
          "the seed changes the course")
    for line in first.split(b"\n")[:-1]:
        record = json.loads(line)
        if record["type"] != "frame":
            continue
        for creature in record["creatures"]:
            check(list(creature) == ["kind", "colour", "energy", "safety", "fitness", "x", "y",
                                     "px", "py", "vx", "vy", "genes", "neighbours"],
                  "creature field order")
            check(len(creature["genes"]) == 7, "seven genes")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
