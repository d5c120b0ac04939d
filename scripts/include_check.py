#!/usr/bin/env python3
"""Checks the includes of app/: cycles between units, and includes across the layers.

A unit is a header and its source (foo.h + foo.cpp); an edge A -> B means a file of A
includes B's header with a quoted include. Cycles are the strongly connected components
of more than one unit, each printed with one shortest loop through it and the include
lines that make it. Layer breaches are includes the rules below forbid.

Usage: scripts/include_check.py [app-folder]   (exit status 1 when it finds anything)
"""

import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# (folder of the including unit, folders it must not include), first match wins.
LAYER_RULES = [
    ("core/", ["platform/", "domain/", "presentation/", "services/", "utils/", "main"]),
    ("platform/", ["domain/", "presentation/", "services/", "utils/", "main"]),
    ("domain/models/", ["domain/services/", "domain/data/", "presentation/", "services/", "utils/", "main"]),
    ("domain/", ["presentation/", "services/", "main"]),
    ("services/", ["presentation/", "main"]),
    ("utils/", ["presentation/", "main"]),
    ("presentation/providers/", ["presentation/screens/", "presentation/widgets/", "main"]),
    ("presentation/widgets/", ["presentation/screens/", "main"]),
    ("presentation/", ["main"]),
]


def units(root):
    """Maps each unit (path without extension, relative to root) to its files."""
    found = collections.defaultdict(list)
    for folder, _, files in os.walk(root):
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext in (".h", ".cpp"):
                path = os.path.join(folder, name)
                found[os.path.relpath(os.path.join(folder, stem), root)].append(path)
    return found


def graph(root, found):
    """Edges between units, each with the (file, included path) pairs behind it."""
    edges = collections.defaultdict(lambda: collections.defaultdict(list))
    for unit, files in found.items():
        for path in files:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                # Quoted includes resolve beside the file first, then from app/.
                candidates = [
                    os.path.join(os.path.dirname(path), included),
                    os.path.join(root, included),
                ]
                for candidate in candidates:
                    if os.path.isfile(candidate):
                        target = os.path.relpath(os.path.splitext(candidate)[0], root)
                        if target != unit and target in found:
                            edges[unit][target].append((os.path.relpath(path, root), included))
                        break
    return edges


def components(nodes, edges):
    """Tarjan's strongly connected components, iterative."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    result.append(sorted(members))
    return result


def shortest_loop(start, members, edges):
    """A shortest path start -> ... -> start inside one component."""
    inside = set(members)
    previous = {start: None}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        for child in sorted(edges.get(node, {})):
            if child not in inside:
                continue
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child not in previous:
                previous[child] = node
                queue.append(child)
    return [start]


def layer_breaches(edges):
    """(unit, included unit, include lines) for every include the layer rules forbid."""
    found = []
    for unit in sorted(edges):
        for prefix, forbidden in LAYER_RULES:
            if unit.startswith(prefix):
                for target in sorted(edges[unit]):
                    if any(target == f or target.startswith(f) for f in forbidden):
                        found.append((unit, target, edges[unit][target]))
                break
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "app")
    root = os.path.normpath(root)
    found = units(root)
    edges = graph(root, found)
    cycles = components(found, edges)
    for members in cycles:
        print(f"cycle of {len(members)} units: {', '.join(members)}")
        loop = shortest_loop(members[0], members, edges)
        for a, b in zip(loop, loop[1:]):
            print(f"  {a} -> {b}")
            for path, included in edges[a][b]:
                print(f"      {path}: #include \"{included}\"")
    if not cycles:
        print("no include cycles")
    breaches = layer_breaches(edges)
    for unit, target, lines in breaches:
        print(f"layer breach: {unit} -> {target}")
        for path, included in lines:
            print(f"      {path}: #include \"{included}\"")
    if not breaches:
        print("no layer breaches")
    return 1 if cycles or breaches else 0


if __name__ == "__main__":
    sys.exit(main())
