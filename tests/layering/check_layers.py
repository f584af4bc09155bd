#!/usr/bin/env python3
"""The folders of the program in link order: a file includes only from its own folder and
the folders below it, and a folder's CMakeLists.txt links only libraries made in its own
folder or below. Folders on one rank (two backends, two programs) do not use each other.

    check_layers.py SOURCE_DIR       checks the tree; one line per breach, exit 1
    check_layers.py --order          prints the order, lowest first
    check_layers.py --dot SOURCE_DIR prints the folders and their includes as a graph for
                                     Graphviz's dot, lowest at the bottom (an arrow up would be red)
"""
import pathlib
import re
import sys

# Lowest first. A file belongs to the longest folder of this list that holds it.
ORDER = [
    ["platform"],
    ["platform/png", "platform/headless", "platform/windows", "platform/linux"],
    ["platform/gif"],
    ["platform/host"],
    ["platform/sdl", "platform/web"],
    ["sim"],
    ["ui"],
    ["harness"],
    ["app"],
    ["outputs"],
    ["sweep"],
    ["programs/window", "programs/page", "programs/headless", "programs/sweep"],
]
RANK = {folder: rank for rank, folders in enumerate(ORDER) for folder in folders}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ADD_LIBRARY = re.compile(r"\badd_library\(\s*([A-Za-z0-9_]+)")
LINK = re.compile(r"\btarget_link_libraries\(\s*[A-Za-z0-9_-]+((?:[^()]|\([^()]*\))*)\)", re.S)


def folder_of(path):
    """The layer folder holding `path` (relative, with slashes), or None outside them."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in RANK:
            return candidate
    return None


def may_use(user, used):
    return user == used or RANK[used] < RANK[user]


def include_breaches(root):
    for file in sorted(root.rglob("*")):
        relative = file.relative_to(root).as_posix()
        if file.suffix not in SOURCE_SUFFIXES or relative.startswith("build"):
            continue
        user = folder_of(relative)
        if user is None:
            continue
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            used = folder_of(match.group(1))
            if used is not None and not may_use(user, used):
                yield f"{relative}:{number}: {user}/ includes {match.group(1)} from {used}/ above it"


def link_breaches(root):
    made_in = {}
    lists = [p for p in sorted(root.rglob("CMakeLists.txt"))
             if folder_of(p.relative_to(root).as_posix()) is not None]
    for cmake in lists:
        for name in ADD_LIBRARY.findall(cmake.read_text()):
            made_in[name] = folder_of(cmake.relative_to(root).as_posix())
    for cmake in lists:
        relative = cmake.relative_to(root).as_posix()
        user = folder_of(relative)
        for match in LINK.finditer(cmake.read_text()):
            for word in match.group(1).split():
                used = made_in.get(word)
                if used is not None and not may_use(user, used):
                    yield f"{relative}: {user}/ links {word}, made in {used}/ above it"


def include_edges(root):
    """Every (user folder, used folder) pair of two folders that an include joins."""
    edges = set()
    for file in sorted(root.rglob("*")):
        relative = file.relative_to(root).as_posix()
        if file.suffix not in SOURCE_SUFFIXES or relative.startswith("build"):
            continue
        user = folder_of(relative)
        for line in file.read_text(errors="replace").splitlines() if user else []:
            match = INCLUDE.match(line)
            used = folder_of(match.group(1)) if match else None
            if used is not None and used != user:
                edges.add((user, used))
    return edges


def dot(root):
    """The folders from the programs at the top to the platform at the bottom, an arrow
    from each folder to each folder it includes from: every arrow points down."""
    present = [[f for f in folders if (root / f).is_dir()] for folders in ORDER]
    present = [folders for folders in present if folders]
    lines = ["digraph layers {", "  node [shape=box, fontname=Helvetica]; edge [color=grey40];"]
    for folders in present:
        names = " ".join(f'"{f}/"' for f in folders)
        lines.append(f"  {{ rank=same; {names} }}")
    # Unseen links between neighbouring ranks keep the order even where no include joins them.
    for lower, upper in zip(present, present[1:]):
        lines.append(f'  "{upper[0]}/" -> "{lower[0]}/" [style=invis];')
    for user, used in sorted(include_edges(root)):
        colour = "grey40" if RANK[used] < RANK[user] else "red"
        lines.append(f'  "{user}/" -> "{used}/" [color={colour}];')
    lines.append("}")
    return "\n".join(lines)


def main(argv):
    if len(argv) == 3 and argv[1] == "--dot":
        print(dot(pathlib.Path(argv[2])))
        return 0
    if argv[1:] == ["--order"]:
        for rank, folders in enumerate(ORDER):
            print(rank, " ".join(folders))
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    breaches = list(include_breaches(root)) + list(link_breaches(root))
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
