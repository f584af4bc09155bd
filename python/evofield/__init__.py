"""evofield from Python: every output of the runner and the sweep read into pandas, and
runs and sweeps started from a script or a notebook.

Readers: read_trace, read_generations, read_lineage, read_session, read_sweep.
Programs: run, sweep (through evofield-headless and evofield-sweep), find_program.
Errors: EvofieldError (a program failed: .message, .exit_code), FormatError (a file is
not what its reader reads: .path, .line, .reason).
Every Real read is the exact double the program wrote."""
from .errors import EvofieldError, FormatError
from .programs import find_program
from .runs import run, sweep
from .session import read_session
from .sweep import read_sweep
from .tables import read_generations, read_lineage
from .trace import GENES, SETTINGS, read_trace

__all__ = ["EvofieldError", "FormatError", "GENES", "SETTINGS", "find_program", "read_generations",
           "read_lineage", "read_session", "read_sweep", "read_trace", "run", "sweep"]
__version__ = "0.1.0"
