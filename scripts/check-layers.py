#!/usr/bin/env python3
"""Checks that the plug-in's includes point only down its layers.

The CMake lists of src/ say which layer library each source and header
belongs to (target_sources) and which layers each layer links
(target_link_libraries of the libraries in SKYLATCH_LAYERS). A file may
include the files of its own layer and of the layers its layer links,
directly or through the layers those link; nothing else. Fails, naming the
file, the line and the layers, on:
  - an include of a layer that its layer does not link (up or sideways);
  - includes that go round a circle (a header and its source count as one
    unit, so frame/base/options.h and frame/base/options.cpp are one);
  - an include that names no file of src/;
  - a source or header that no layer lists or that two list, and a listed
    file that does not exist;
  - a file whose path does not tell its layer: src/FOLDER/LAYER/NAME belongs
    to skylatch_LAYER, src/FOLDER/NAME to skylatch_FOLDER;
  - any other file of src/ that no CMake list names.

    python3 scripts/check-layers.py [SRC_DIR]
"""
import os
import re
import sys

LAYER_PREFIX = 'skylatch_'
CODE = ('.h', '.cpp')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
COMMAND = re.compile(r'([A-Za-z_][A-Za-z0-9_]*)\s*\(')
KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE', 'STATIC', 'SHARED', 'OBJECT', 'MODULE'}


def cmake_commands(text):
    """(name, arguments) of each command call of a CMake list."""
    text = re.sub(r'#[^\n]*', '', text)
    at = 0
    while True:
        found = COMMAND.search(text, at)
        if not found:
            return
        depth, end = 1, found.end()
        while depth and end < len(text):
            depth += {'(': 1, ')': -1}.get(text[end], 0)
            end += 1
        arguments = text[found.end():end - 1].replace('(', ' ').replace(')', ' ').split()
        yield found.group(1).lower(), [argument.strip('"') for argument in arguments]
        at = end


def read_lists(src):
    """The layers in link order, the links of each, the files each lists,
    and every path some list names (all relative to src, with '/')."""
    layers, links, listed, named = [], {}, {}, set()
    for folder, _, files in sorted(os.walk(src)):
        if 'CMakeLists.txt' not in files:
            continue
        here = os.path.relpath(folder, src).replace(os.sep, '/')
        with open(os.path.join(folder, 'CMakeLists.txt'), encoding='utf-8') as f:
            commands = list(cmake_commands(f.read()))
        for name, arguments in commands:
            for argument in arguments:
                path = argument.replace('${CMAKE_CURRENT_SOURCE_DIR}/', '')
                if '$' not in path:
                    named.add(os.path.normpath(os.path.join(here, path)).replace(os.sep, '/'))
            if name == 'set' and arguments[:1] == ['SKYLATCH_LAYERS']:
                layers = arguments[1:]
            elif name == 'target_link_libraries' and arguments:
                links.setdefault(arguments[0], []).extend(a for a in arguments[1:] if a not in KEYWORDS)
            elif name == 'target_sources' and arguments:
                for argument in arguments[1:]:
                    if argument not in KEYWORDS:
                        path = os.path.normpath(os.path.join(here, argument)).replace(os.sep, '/')
                        listed.setdefault(path, []).append(arguments[0])
    links = {layer: [other for other in links.get(layer, []) if other in layers] for layer in layers}
    return layers, links, listed, named


def reachable(links, layer):
    """The layers that layer links, directly or through others."""
    seen, todo = set(), list(links.get(layer, []))
    while todo:
        other = todo.pop()
        if other not in seen:
            seen.add(other)
            todo.extend(links.get(other, []))
    return seen


def layer_of_path(path):
    parts = path.split('/')
    return LAYER_PREFIX + parts[-2] if len(parts) > 1 else None


def unit_of(path):
    return os.path.splitext(path)[0]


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


def check(src):
    """The problems found, one line each, and a summary."""
    layers, links, listed, named = read_lists(src)
    problems = []
    if not layers:
        return ['src/CMakeLists.txt: no SKYLATCH_LAYERS list'], ''

    files = []
    for folder, _, names in os.walk(src):
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), src).replace(os.sep, '/'))
    files.sort()
    layer = {}
    for path in files:
        if os.path.splitext(path)[1] not in CODE:
            if os.path.basename(path) != 'CMakeLists.txt' and path not in named:
                problems.append('src/%s: no CMake list of src/ names it' % path)
            continue
        owners = [owner for owner in listed.get(path, []) if owner in layers]
        if not owners:
            problems.append('src/%s: no layer lists it (target_sources of one of %s)' % (path, ', '.join(layers)))
            continue
        if len(owners) > 1:
            problems.append('src/%s: listed by %s; a file belongs to one layer' % (path, ' and '.join(owners)))
        layer[path] = owners[0]
        if layer_of_path(path) != owners[0]:
            problems.append('src/%s: listed by %s, but its path says %s' %
                            (path, owners[0], layer_of_path(path) or 'no layer'))
    for path in sorted(listed):
        if os.path.splitext(path)[1] in CODE and not os.path.isfile(os.path.join(src, path)):
            problems.append('src/%s: listed by %s, but there is no such file' % (path, ', '.join(listed[path])))

    allowed = {name: reachable(links, name) | {name} for name in layers}
    edges, places = {}, {}
    includes = 0
    for path in sorted(layer):
        with open(os.path.join(src, path), encoding='utf-8') as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            found = INCLUDE.match(line)
            if not found:
                continue
            includes += 1
            name = found.group(1)
            target = None
            for candidate in (name, os.path.join(os.path.dirname(path), name)):
                candidate = os.path.normpath(candidate).replace(os.sep, '/')
                if os.path.isfile(os.path.join(src, candidate)):
                    target = candidate
                    break
            where = 'src/%s:%d' % (path, number)
            if target is None:
                problems.append('%s: includes "%s", which names no file of src/' % (where, name))
                continue
            if target not in layer:
                continue  # reported above as a file no layer lists
            mine, theirs = layer[path], layer[target]
            if theirs not in allowed[mine]:
                below = sorted(reachable(links, mine), key=layers.index, reverse=True)
                problems.append('%s: includes "%s": %s may not include %s (below it: %s)' %
                                (where, name, mine, theirs, ', '.join(below) or 'no layer'))
            if unit_of(target) != unit_of(path):
                edges.setdefault(unit_of(path), set()).add(unit_of(target))
                places.setdefault((unit_of(path), unit_of(target)), []).append((where, name))
    unit_layer = {unit_of(path): name for path, name in layer.items()}
    for group in cycles(edges):
        problems.append('units that reach each other through their includes, round a circle: ' +
                        ', '.join('%s (%s)' % (unit, unit_layer[unit]) for unit in group))
        members = set(group)
        for unit in group:
            for target in sorted(edges[unit] & members):
                for where, name in places[(unit, target)]:
                    problems.append('  %s: includes "%s"' % (where, name))
    summary = '%d files in %d layers, %d includes' % (len(layer), len(layers), includes)
    return problems, summary


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
    problems, summary = check(os.path.normpath(src))
    for problem in problems:
        print(problem)
    if problems:
        print('%s: %d problem(s)' % (summary, len(problems)) if summary else '%d problem(s)' % len(problems))
        return 1
    print('%s: every include points down the layers, none goes round a circle' % summary)
    return 0


if __name__ == '__main__':
    sys.exit(main())
