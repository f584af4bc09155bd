"""Opening the runner's text outputs, plain or compressed with zstd (a `.zst` path)."""
import contextlib
import io
import os

from .errors import FormatError


@contextlib.contextmanager
def open_text(path):
    """The file's lines as text; a path ending in `.zst` is decompressed as it is read
    (python3-zstandard), across the series of zstd frames the runner writes."""
    path = os.fspath(path)
    try:
        raw = open(path, "rb")
    except OSError as error:
        raise FormatError(path, error.strerror or str(error)) from None
    with raw:
        if path.endswith(".zst"):
            try:
                import zstandard
            except ImportError:
                raise FormatError(path, "reading .zst needs python3-zstandard") from None
            reader = zstandard.ZstdDecompressor().stream_reader(raw, read_across_frames=True)
            with io.TextIOWrapper(reader, encoding="utf-8", newline="\n") as text:
                yield text
        else:
            with io.TextIOWrapper(raw, encoding="utf-8", newline="\n") as text:
                yield text
