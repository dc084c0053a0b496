#!/usr/bin/env python3
"""Finds include cycles between the source units of src/.

A unit is a header and its source file together (frame/plugin.h and
frame/plugin.cpp are one unit, frame/plugin). Unit A reaches unit B when a
file of A includes B's header. Prints every group of units that reach each
other (directly or round a circle) and exits 1 when there is one, 0 when the
units form layers that only point down.

    python3 scripts/include-cycles.py [SRC_DIR]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(src):
    edges = {}
    for folder, _, files in os.walk(src):
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext not in ('.h', '.cpp'):
                continue
            path = os.path.join(folder, name)
            unit = os.path.relpath(os.path.join(folder, stem), src)
            reached = edges.setdefault(unit, set())
            with open(path, encoding='utf-8') as f:
                for header in INCLUDE.findall(f.read()):
                    target = os.path.splitext(header)[0]
                    if target != unit and os.path.exists(os.path.join(src, header)):
                        reached.add(target)
    return edges


def cycles(edges):
    """Tarjan's strongly connected components with more than one unit."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(unit):
        index[unit] = low[unit] = counter[0]
        counter[0] += 1
        stack.append(unit)
        on_stack.add(unit)
        for target in sorted(edges.get(unit, ())):
            if target not in index:
                visit(target)
                low[unit] = min(low[unit], low[target])
            elif target in on_stack:
                low[unit] = min(low[unit], index[target])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')
    edges = units(src)
    found = cycles(edges)
    for group in found:
        print('units that reach each other through their includes: ' + ', '.join(group))
        members = set(group)
        for unit in group:
            inside = sorted(edges[unit] & members)
            print('  %s includes %s' % (unit, ', '.join(inside)))
    print('%d units, %d cycle(s)' % (len(edges), len(found)))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
