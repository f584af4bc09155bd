"""The two kinds of failure the package reports."""


class EvofieldError(RuntimeError):
    """A program of evofield failed: `message` is its one-line message (standard error's
    last line), `exit_code` its exit code (see docs/exit-codes.md: 1 an output could not be
    written, 2 a bad command line, script or experiment file, 3 a stall, 4 a replay that
    parted from its session, 128 + N a signal)."""

    def __init__(self, message, exit_code, command=None):
        super().__init__(f"{message} (exit code {exit_code})")
        self.message = message
        self.exit_code = exit_code
        self.command = command


class FormatError(ValueError):
    """A file is not what its reader reads: `path` and, where one is to blame, the 1-based
    `line`; `reason` says what is wrong."""

    def __init__(self, path, reason, line=None):
        where = f"{path}:{line}" if line is not None else str(path)
        super().__init__(f"{where}: {reason}")
        self.path = str(path)
        self.line = line
        self.reason = reason
