"""Each reader against the files the runner writes, value for value."""
import csv
import json

import numpy as np
import pytest

import evofield

CREATURE_FIELDS = ["kind", "colour", "energy", "safety", "fitness", "x", "y", "px", "py", "vx", "vy"]


def json_lines(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


def test_a_trace_read_back_equals_its_json_lines(runner_outputs):
    trace = evofield.read_trace(runner_outputs / "trace.jsonl")
    lines = json_lines(runner_outputs / "trace.jsonl")
    frame_lines = [line for line in lines if line["type"] == "frame"]
    assert len(trace.frames) == len(frame_lines) == 700
    assert trace.frames["frame"].tolist() == [line["frame"] for line in frame_lines]
    for field in ("pop", "auto", "generation_over", "generation", "total_fitness", "rng"):
        assert trace.frames[field].tolist() == [line[field] for line in frame_lines], field
    assert trace.frames["run"].tolist() == [1] * 400 + [2] * 300

    expected = [(line["frame"], slot, c) for line in frame_lines
                for slot, c in enumerate(line["creatures"], 1)]
    creatures = trace.creatures
    assert len(creatures) == len(expected)
    assert creatures["frame"].tolist() == [e[0] for e in expected]
    assert creatures["slot"].tolist() == [e[1] for e in expected]
    for field in CREATURE_FIELDS:
        # Reals compared for equality: they must be the very doubles of the file.
        assert creatures[field].tolist() == [e[2][field] for e in expected], field
    genes = creatures[list(evofield.GENES)].to_numpy()
    assert np.array_equal(genes, np.array([e[2]["genes"] for e in expected]))
    # Three neighbours in the first run, one in the second: the others are missing there.
    for index in range(3):
        column = creatures[f"neighbour_{index + 1}"]
        want = [e[2]["neighbours"][index] if index < len(e[2]["neighbours"]) else None
                for e in expected]
        assert [None if v is None or v is np.nan or str(v) == "<NA>" else int(v)
                for v in column.tolist()] == want

    assert trace.starts["run"].tolist() == [1, 2]
    assert trace.starts["NeighbourCount"].tolist() == [3, 1]
    assert trace.starts["PopulationSize"].iloc[0] == 12
    assert trace.end == lines[-1]


def test_a_compressed_trace_reads_as_the_plain_one(runner_outputs):
    plain = evofield.read_trace(runner_outputs / "trace.jsonl")
    packed = evofield.read_trace(runner_outputs / "trace.jsonl.zst")
    assert plain.frames.equals(packed.frames)
    assert plain.creatures.equals(packed.creatures)
    assert plain.starts.equals(packed.starts)
    assert plain.end == packed.end


def test_a_range_of_frames_is_that_slice_of_the_whole(runner_outputs):
    whole = evofield.read_trace(runner_outputs / "trace.jsonl", chunk_frames=64)
    part = evofield.read_trace(runner_outputs / "trace.jsonl", frames=(390, 410))
    assert part.frames["frame"].tolist() == list(range(390, 411))
    assert part.frames.reset_index(drop=True).equals(
        whole.frames[whole.frames["frame"].between(390, 410)].reset_index(drop=True))
    chosen = whole.creatures[whole.creatures["frame"].between(390, 410)].reset_index(drop=True)
    assert part.creatures.equals(chosen.astype(part.creatures.dtypes))


def test_the_generations_table_holds_the_exact_values(runner_outputs):
    path = runner_outputs / "generations.csv"
    table = evofield.read_generations(path)
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    assert len(table) == len(rows) and len(rows) > 3
    for column in table.columns:
        read = table[column].tolist()
        written = [row[column] for row in rows]
        for value, text in zip(read, written):
            if text == "":
                assert value is None or str(value) in ("<NA>", "nan"), column
            elif column in ("fitness_mean",) or "." in text or "e" in text:
                assert float(value) == float(text), column
            else:
                assert int(value) == int(text), column
    assert str(table["fitness_best"].dtype) == "Int64"
    assert table.loc[table["generation"] == 0, "fitness_best"].isna().all()


def test_a_session_read_back(runner_outputs):
    session = evofield.read_session(runner_outputs / "run.ses")
    text = (runner_outputs / "run.ses").read_text().splitlines()
    assert session.header["origin"] == "headless" and session.header["seed"] == 5
    assert len(session.checkpoints) == sum(1 for line in text if line.startswith("c "))
    assert session.runs["run"].tolist() == [1, 2]
    assert session.checkpoints["kind"].iloc[-1] == "e"
    assert session.end["kind"] == "frame"
    # The script's keys as the program read them: S starts, a, SPACE, ESC and the editor's.
    codes = session.keys["code"].tolist()
    assert codes.count(ord("S")) == 2 and codes.count(27) == 1
    assert (session.keys["call"].diff().dropna() > 0).all()


def test_the_lineage_names_only_ids_that_exist(runner_outputs):
    path = runner_outputs / "lineage.csv"
    if not path.exists():
        pytest.skip("this runner writes no lineage")
    table = evofield.read_lineage(path)
    ids = set(zip(table["run"], table["id"]))
    for run, ancestors in zip(table["run"], table["ancestors"]):
        assert all((run, parent) in ids for parent in ancestors)


@pytest.mark.parametrize("name, text, line", [
    ("not_a_session.ses", "key S\n", 1),
    ("newer.ses", "evofield-session 9\nend quit 0\n", 1),
    ("cut.ses", "evofield-session 1\norigin headless\n", 2),
    ("bad_line.ses", "evofield-session 1\nk 1 x 0\nend quit 1\n", 2),
])
def test_a_bad_session_is_refused_with_its_line(tmp_path, name, text, line):
    path = tmp_path / name
    path.write_text(text)
    with pytest.raises(evofield.FormatError) as caught:
        evofield.read_session(path)
    assert caught.value.line == line and caught.value.path == str(path)


def test_bad_traces_and_tables_are_refused(tmp_path):
    trace = tmp_path / "t.jsonl"
    for text, line in [('{"type":"end","frame":0,"reason":"quit","digest":"0"}\nnot json\n', 2),
                       ('{"type":"start","frame":0}\n', 1),
                       ('{"type":"frame","frame":1,"pop":3}\n', 1)]:
        trace.write_text(text)
        with pytest.raises(evofield.FormatError) as caught:
            evofield.read_trace(trace)
        assert caught.value.line == line, text
    table = tmp_path / "g.csv"
    table.write_text("a,b\n1,2\n")
    with pytest.raises(evofield.FormatError):
        evofield.read_generations(table)
    with pytest.raises(evofield.FormatError):
        evofield.read_trace(tmp_path / "missing.jsonl")
