"""An experiment given as a dict, written as the TOML file evofield-sweep reads."""
import json
import math


def experiment_text(experiment):
    """TOML text of `experiment`: scalars, lists and (inline) tables, e.g.
    {"frames": 2000, "seeds": {"from": 1, "to": 5}, "settings": {"MutationFactor": [0.1, 0.6]}}.
    Reals are written as Python's shortest repr, which the sweep reads back exactly; a Real
    must still be typeable into the setup screen's editor (fixed point, at most 9
    characters), which the sweep checks."""
    return "".join(f"{key} = {_value(value)}\n" for key, value in experiment.items())


def _value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(f"{value} cannot be a setting")
        return repr(value)
    if isinstance(value, str):
        return json.dumps(value)
    if isinstance(value, dict):
        return "{ " + ", ".join(f"{k} = {_value(v)}" for k, v in value.items()) + " }"
    if isinstance(value, (list, tuple, range)):
        return "[" + ", ".join(_value(v) for v in value) + "]"
    raise TypeError(f"{value!r} ({type(value).__name__}) has no TOML form here")
