"""run() and sweep() against the command lines the sweep itself plans."""
import shlex
import subprocess

import pytest

import evofield

SETTINGS = {"PopulationSize": 12, "MutationFactor": 0.45, "SurvivorsPercent": 0.25}


def test_run_gives_the_bytes_of_the_planned_command(tmp_path):
    kept = tmp_path / "kept"
    result = evofield.run(settings=SETTINGS, frames=600, seed=11, auto=True, stranger_every=50,
                          generation_every=100,
                          outputs=["generations", "provenance"], folder=kept)
    experiment = tmp_path / "exp.toml"
    experiment.write_text("frames = 600\nseeds = [11]\nauto = true\nstranger_every = 50\n"
                          "generation_every = 100\n"
                          "[settings]\nPopulationSize = 12\nMutationFactor = 0.45\n"
                          "SurvivorsPercent = 0.25\n")
    sweep = evofield.find_program("evofield-sweep")
    planned = subprocess.run([sweep, "plan", str(experiment), "--headless",
                              evofield.find_program("evofield-headless")],
                             capture_output=True, text=True, check=True).stdout
    command = shlex.split(planned.splitlines()[0].split("\t", 1)[1])
    subprocess.run(command, check=True)
    planned_table = tmp_path / "exp" / "runs" / "1" / "generations.csv"
    assert (kept / "generations.csv").read_bytes() == planned_table.read_bytes()
    assert result.generations["generation"].max() >= 2
    assert result.provenance["seed"] == 11
    assert result.provenance["settings"][0]["MutationFactor"] == 0.45


def test_a_script_goes_on_after_the_planned_events():
    plain = evofield.run(frames=300, outputs=["trace"])
    more = evofield.run(frames=300, outputs=["trace"], script="at 100\nkey SPACE\n")
    assert plain.trace.frames["pop"].max() == 20
    assert more.trace.frames["pop"].iloc[100] == 21


def test_a_failure_carries_the_program_s_message_and_exit_code():
    with pytest.raises(evofield.EvofieldError) as caught:
        evofield.run(settings={"MutationFactor": 5.0}, frames=10)
    assert caught.value.exit_code == 2
    assert "MutationFactor" in caught.value.message and "range" in caught.value.message
    with pytest.raises(ValueError):
        evofield.run(frames=10, outputs=["movie-of-the-week"])


def test_a_sweep_from_a_dict(tmp_path):
    result = evofield.sweep({"frames": 400, "seeds": [1, 2], "stranger_every": 40,
                             "generation_every": 50,
                             "settings": {"MutationFactor": [0.1, 0.6], "PopulationSize": 10}},
                            out=tmp_path / "exp", jobs=2)
    assert sorted(result.runs["task"]) == [1, 2, 3, 4]
    assert set(result.runs["MutationFactor"]) == {0.1, 0.6}
    assert set(result.generations["seed"]) == {1, 2}
    assert {"generation", "fitness_mean_mean", "fitness_mean_sd"} <= set(result.summary.columns)
    measures = set(result.long["measure"])
    assert {"fitness_mean", "mean_spd"} <= measures
    one = result.long[(result.long["task"] == 1) & (result.long["measure"] == "mean_spd")]
    table = result.generations[result.generations["task"] == 1]
    assert one["value"].tolist() == table["mean_spd"].tolist()
