"""Hand-ins checked by evofield-headless --verify-handin: a student's run verified, and
every kind of forgery refused with exit code 4 and the reason: an edited table, answers
moved onto another student's session, a session that parts from its replay, a lesson or
step the pack does not have.

Usage: handin_cases.py BINARY CASE WORKDIR, or handin_cases.py BINARY list
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_support import (check, one_line, path, run_command,  # noqa: E402
                              run_cases)
import headless_support as support  # noqa: E402

LESSONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lessons")
ANSWERS = [{"id": "claim", "text": "Fast natives are fitter with Energy factor -5."},
           {"id": "evidence", "text": "Spd 4.4 → 6.1 in three runs"},
           {"id": "reasoning", "text": "Moving costs Energy; fitness is -5 × Energy."}]


def digest(handin):
    """The digest as docs/handin-format.md defines it, written apart from the program's."""
    h = 0xcbf29ce484222325

    def add(data):
        nonlocal h
        for byte in data:
            h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF

    def piece(text):
        data = text.encode("utf-8")
        add(str(len(data)).encode() + b":" + data + b"\n")

    add(b"evofield-handin 1\n")
    for text in (handin["name"], str(handin["lesson"]), str(handin["step"]),
                 handin["session"], handin["generations"]):
        piece(text)
    for answer in handin["answers"]:
        piece(answer["id"])
        piece(answer["text"])
    return f"{h:016x}"


def student_run(name, step_script, frames):
    """A student's run recorded as the page records it, with the table it made."""
    session, table = path(name + ".session"), path(name + ".csv")
    code, _, err = run_command([support.BINARY, "--script", step_script, "--frames",
                                str(frames), "--record", session, "--generations", table])
    check(code == 0, f"the student's run: exit code {code}: {err.strip()}")
    with open(session) as s, open(table) as t:
        return s.read(), t.read()


def handin(name, lesson, step, session, table, answers=ANSWERS):
    made = {"format": "evofield-handin", "version": 1, "name": name, "lesson": lesson,
            "step": step, "answers": answers, "generations": table, "session": session}
    made["digest"] = digest(made)
    return made


def write(made, name):
    file_name = path(name + ".evofield-handin.json")
    with open(file_name, "w") as f:
        json.dump(made, f, ensure_ascii=False)
    return file_name


def verify(file_name):
    return run_command([support.BINARY, "--verify-handin", file_name])


def refused(file_name, reason):
    code, out, err = verify(file_name)
    check(code == 4, f"{file_name}: exit code {code}, not 4 ({err.strip()})")
    check(out == "", f"a refused hand-in printed {out!r}")
    check(reason in one_line(err), f"{one_line(err)!r} does not say {reason!r}")


def lesson2():
    return student_run("ada", os.path.join(LESSONS, "02-the-hunt", "step2.script"), 6000)


def case_a_students_run_is_verified():
    session, table = lesson2()
    generations = sum(1 for row in table.splitlines()[1:] if row.split(",")[2] != "0")
    check(generations > 5, f"only {generations} generations in 6000 frames")
    code, out, err = verify(write(handin("Ada Lovelace", 2, 2, session, table), "ada"))
    check(code == 0, f"exit code {code}: {err.strip()}")
    check(out == f"verified: lesson 2, {generations} generations\n", f"said {out!r}")
    check(err == "", f"said on standard error {err!r}")


def case_an_edited_table_is_refused():
    session, table = lesson2()
    lines = table.splitlines(keepends=True)
    fields = lines[3].split(",")
    fields[13] = str(float(fields[13]) + 1.0)  # a better mean Spd at generation 2
    lines[3] = ",".join(fields)
    edited = handin("Ada Lovelace", 2, 2, session, "".join(lines))
    # With the digest made again for the edited table, the replay finds it.
    refused(write(edited, "edited"), "the table differs from the replay's at line 4 "
                                     "(run 1, generation 2)")
    # Edited by hand, digest left: the digest no longer holds.
    by_hand = handin("Ada Lovelace", 2, 2, session, table)
    by_hand["generations"] = "".join(lines)
    refused(write(by_hand, "by-hand"), "its digest does not match")


def case_answers_moved_to_another_session_are_refused():
    session, table = lesson2()
    other_session, other_table = student_run(
        "bob", os.path.join(LESSONS, "02-the-hunt", "step2.script"), 4000)
    ada = handin("Ada Lovelace", 2, 2, session, table)
    bob = handin("Bob", 2, 2, other_session, other_table,
                 answers=[{"id": "claim", "text": "I do not know."}])
    moved = dict(bob, answers=ada["answers"], digest=bob["digest"])
    refused(write(moved, "moved"), "its digest does not match")
    renamed = dict(ada, name="Bob")
    refused(write(renamed, "renamed"), "its digest does not match")


def case_a_session_that_parts_from_its_replay_is_refused():
    session, table = lesson2()
    # The stranger's SPACE turned into a B: the run the session holds is no longer the one
    # its checkpoints describe.
    space = "k 3 32 1\n"
    check(space in session, f"no SPACE where the step script has it:\n{session[:300]}")
    parted = session.replace(space, "k 3 66 1\n", 1)
    refused(write(handin("Ada Lovelace", 2, 2, parted, table), "parted"),
            "the replay parts from the session at a checkpoint, frame 1000")


def case_unknown_lessons_and_steps_are_refused():
    session, table = lesson2()
    refused(write(handin("Ada Lovelace", 9, 1, session, table), "lesson9"), "unknown lesson 9")
    # The runner knows each lesson's steps as the pack has them.
    for folder in sorted(os.listdir(LESSONS)):
        if not folder[:2].isdigit():
            continue
        lesson = int(folder[:2])
        steps = len([f for f in os.listdir(os.path.join(LESSONS, folder))
                     if f.startswith("step") and f.endswith(".script")])
        refused(write(handin("Ada", lesson, steps + 1, session, table), f"past-{lesson}"),
                f"lesson {lesson} has no step {steps + 1}")
        code, out, err = verify(write(handin("Ada", lesson, steps, session, table),
                                      f"last-{lesson}"))
        check(code == 0, f"lesson {lesson} step {steps}: exit code {code}: {err.strip()}")


def case_files_that_are_no_handin_are_refused():
    with open(path("not.json"), "w") as f:
        f.write("evofield-session 1\n")
    refused(path("not.json"), "not a hand-in file")
    session, table = lesson2()
    newer = handin("Ada", 2, 2, session, table)
    newer["version"] = 2
    refused(write(newer, "newer"), "version 2")
    code, _, err = verify(path("missing.json"))
    check(code == 2, f"a missing file: exit code {code} ({err.strip()})")


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(run_cases(__doc__, CASES))
