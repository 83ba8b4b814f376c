#!/usr/bin/env python3
"""Checks that the source folders include only folders on lower floors.

usage: check_includes.py [--root DIR] [--list] [--from FOLDER] [--cycles [--units]]

Reads every quoted include in the .cpp, .h and .inc files outside tests/, bench/ and fuzz/, and
names each one that climbs: a file includes a folder on its own floor or a higher one. Prints how
many climb along each arrow (folder -> folder) and from each file, and exits with 1 when one climbs
that EXCEPTIONS below does not list.

  --list      every climbing include, one a line (file:line: included path)
  --from F    only the includes made from top folder F
  --cycles    instead: the strongly connected components of the unit graph (a .h and the .cpp of
              the same name are one unit; a unit points at every unit one of its files includes),
              largest first; --units also names the units of each
"""
import argparse
import collections
import os
import re
import signal
import sys

# Ground first. Folders on one floor are peers and include each other no more than a higher one.
FLOORS = [
    ["platform"],
    ["core"],
    ["catalogue"],
    ["asm"],
    ["dsp"],
    ["engine"],
    ["plugin"],
    ["components"],
    ["ruby", "sequencer"],
    ["codeeditor"],
    ["editor"],
    ["apps"],
]

# Folders that stand with another: the optional libraries' shared objects declare their tables
# with the layer's types, and the layer opens them.
PART_OF = {"dynlibs": "platform"}

SKIPPED = {"tests", "bench", "fuzz", ".git"}
SOURCE_ENDINGS = (".cpp", ".h", ".inc")

# Includes that may climb for now: (including file, included path, reason).
EXCEPTIONS = []

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def floor_of():
    floors = {}
    for number, folders in enumerate(FLOORS):
        for folder in folders:
            floors[folder] = number
    for folder, host in PART_OF.items():
        floors[folder] = floors[host]
    return floors


def top_folder(path):
    return PART_OF.get(path.split("/", 1)[0], path.split("/", 1)[0])


def source_files(root):
    for top in sorted(os.listdir(root)):
        if top in SKIPPED or top.startswith("build") or not os.path.isdir(os.path.join(root, top)):
            continue
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes(root, path):
    """(line number, included path) of each quoted include outside comments."""
    found = []
    in_comment = False
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            if in_comment:
                end = line.find("*/")
                if end < 0:
                    continue
                line = line[end + 2:]
                in_comment = False
            match = INCLUDE.match(line)
            if match:
                found.append((number, match.group(1)))
            code = re.sub(r"/\*.*?\*/", "", line.split("//", 1)[0])
            if "/*" in code:
                in_comment = True
    return found


def scan(root):
    """Every (file, line, included path) between the scanned folders."""
    return [(path, number, target)
            for path in source_files(root)
            for number, target in includes(root, path)]


def climbs(edges, floors):
    """The includes whose folder does not stand on a lower floor, and those of unknown folders."""
    climbing, unknown = [], []
    for path, number, target in edges:
        source, dest = top_folder(path), top_folder(target)
        if source == dest:
            continue
        if source not in floors or dest not in floors:
            unknown.append((path, number, target))
        elif floors[dest] >= floors[source]:
            climbing.append((path, number, target))
    return climbing, unknown


def excepted(path, target):
    return next((reason for file, included, reason in EXCEPTIONS
                 if file == path and included == target), None)


def report_climbs(root, only_from):
    floors = floor_of()
    edges = [edge for edge in scan(root) if only_from is None or top_folder(edge[0]) == only_from]
    climbing, unknown = climbs(edges, floors)
    arrows = collections.Counter((top_folder(p), top_folder(t)) for p, _, t in climbing)
    files = collections.Counter(p for p, _, _ in climbing)
    print(f"{len(climbing)} includes climb, along {len(arrows)} arrows, from {len(files)} files")
    print("\nper arrow:")
    for (source, dest), count in sorted(arrows.items(), key=lambda item: (-item[1], item[0])):
        print(f"  {count:5}  {source} -> {dest}")
    print("\nper file:")
    for path, count in sorted(files.items(), key=lambda item: (-item[1], item[0])):
        print(f"  {count:5}  {path}")
    return climbing, unknown


def units_of(paths):
    """Unit name of each file: the path without its ending, so that X.h and X.cpp are one."""
    return {path: path.rsplit(".", 1)[0] for path in paths}


def strongly_connected(nodes, successors):
    """Tarjan's components, without recursion (the graph is deep enough to exhaust Python's stack)."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(successors[start]))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(successors[child])))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def report_cycles(root, only_from, name_units):
    paths = list(source_files(root))
    unit = units_of(paths)
    files_of = collections.defaultdict(list)
    for path, name in unit.items():
        files_of[name].append(path)
    successors = collections.defaultdict(set)
    for path, _, target in scan(root):
        if target in unit and unit[target] != unit[path]:
            successors[unit[path]].add(unit[target])
    nodes = sorted(files_of)
    cycles = [c for c in strongly_connected(nodes, successors) if len(c) > 1]
    if only_from is not None:
        cycles = [c for c in cycles if any(top_folder(u) == only_from for u in c)]
    cycles.sort(key=lambda c: (-len(c), c[0]))
    print(f"{len(cycles)} cycles of units ({len(nodes)} units in all)")
    for component in cycles:
        files = sum(len(files_of[u]) for u in component)
        folders = collections.Counter(top_folder(u) for u in component)
        spread = ", ".join(f"{folder} {count}" for folder, count in folders.most_common())
        print(f"\n{len(component)} units, {files} files, {len(folders)} folders: {spread}")
        if name_units:
            for name in component:
                print(f"  {name}")
    return cycles


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--from", dest="only_from")
    parser.add_argument("--cycles", action="store_true")
    parser.add_argument("--units", action="store_true")
    args = parser.parse_args()

    if args.cycles:
        report_cycles(args.root, args.only_from, args.units)
        return 0

    climbing, unknown = report_climbs(args.root, args.only_from)
    if args.list:
        print("\nclimbing includes:")
        for path, number, target in climbing:
            reason = excepted(path, target)
            print(f"  {path}:{number}: {target}" + (f"  (excepted: {reason})" if reason else ""))
    for path, number, target in unknown:
        what = "a folder without a floor" if "/" in target else "not a path from the repository root"
        print(f"{path}:{number}: {target}: {what}", file=sys.stderr)
    unexcused = [(p, n, t) for p, n, t in climbing if excepted(p, t) is None]
    for path, number, target in unexcused:
        print(f"{path}:{number}: climbs to {target}", file=sys.stderr)
    present = {(p, t) for p, _, t in climbing}
    for path, target, _ in EXCEPTIONS:
        if (path, target) not in present:
            print(f"an exception no longer needed: {path} -> {target}", file=sys.stderr)
    return 1 if unexcused or unknown else 0


if __name__ == "__main__":
    sys.exit(main())
