#!/usr/bin/python3
"""The shape of the code, checked from its includes:
- the core's layers include only themselves and the layers below them (platform, model, song, play,
  exchange, session), and no Qt; tools include no Qt and nothing of ui/;
- pure units in ui/ (geometry, drag, time axis, cursor, metrics) reach no Qt header, directly or
  through the project's headers they include;
- no include cycle between headers, nor between units in ui/, nor between folders.
Prints every fault and exits 1 when there is one."""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
ROOT = os.path.abspath(ROOT)
LAYERS = ["platform", "model", "song", "play", "exchange", "session"]
PURE = re.compile(r"(geometry|drag|timeaxis|cursor|metrics)[^/]*\.(h|cpp)$", re.I)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT = re.compile(r"^Q[A-Za-z]*($|/)|^Qt")

files = {}
for top in LAYERS + ["ui", "tools"]:
    for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
        for n in names:
            if n.endswith((".h", ".cpp")):
                rel = os.path.relpath(os.path.join(dirpath, n), ROOT)
                with open(os.path.join(dirpath, n), encoding="utf-8", errors="replace") as f:
                    files[rel] = INCLUDE.findall(f.read())

faults = []


def project_includes(rel):
    """The project's own headers that `rel` includes, as paths from the root."""
    out = []
    for kind, name in files[rel]:
        if kind == '"':
            if name in files:
                out.append(name)
            elif os.path.normpath(os.path.join(os.path.dirname(rel), name)) in files:
                out.append(os.path.normpath(os.path.join(os.path.dirname(rel), name)))
    return out


def reaches_qt(rel, seen):
    if rel in seen:
        return None
    seen.add(rel)
    for kind, name in files[rel]:
        if kind == "<" and QT.match(name):
            return [rel, "<" + name + ">"]
    for dep in project_includes(rel):
        chain = reaches_qt(dep, seen)
        if chain:
            return [rel] + chain
    return None


for rel, incs in sorted(files.items()):
    top = rel.split("/")[0]
    if top in LAYERS or top == "tools":
        for kind, name in incs:
            if QT.match(name):
                faults.append(f"{rel}: includes Qt ({name})")
    if top in LAYERS:
        allowed = LAYERS[: LAYERS.index(top) + 1]
        for dep in project_includes(rel):
            if dep.split("/")[0] not in allowed:
                faults.append(f"{rel}: includes {dep}, a layer above {top}/")
    if top == "tools":
        for dep in project_includes(rel):
            if dep.startswith("ui/"):
                faults.append(f"{rel}: includes {dep} (tools use the core only)")
    if top == "ui" and PURE.search(rel):
        chain = reaches_qt(rel, set())
        if chain:
            faults.append(f"{rel}: a pure unit that reaches Qt: " + " -> ".join(chain))


def cycles(graph):
    """Strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in list(graph):
        if v not in index:
            visit(v)
    return out


def unit(rel):
    return os.path.splitext(rel)[0]


# Headers may not include each other in a circle anywhere. In ui/ a header and its .cpp are one
# unit, and a.cpp including b.h while b.cpp includes a.h is a cycle too: a window part reaches its
# owner through an owner interface. (In the core an owner and what it owns may call each other
# through their .cpp files, as the song and its tracks do.)
unit_graph = {}
for rel in files:
    for dep in project_includes(rel):
        ui_unit = rel.startswith("ui/") and dep.startswith("ui/")
        a, b = (unit(rel), unit(dep)) if ui_unit else (rel, dep)
        if a != b and (ui_unit or (rel.endswith(".h") and dep.endswith(".h"))):
            unit_graph.setdefault(a, set()).add(b)
for comp in cycles(unit_graph):
    faults.append("include cycle between units: " + ", ".join(comp))

# A window's folder holds its parts in subfolders, which reach the window through the owner
# interface beside it: an edge between a folder and one inside it is that pattern, not a cycle.
def inside(a, b):
    return a.startswith(b + "/") or b.startswith(a + "/")


folder_graph = {}
for rel in files:
    a = os.path.dirname(rel)
    for dep in project_includes(rel):
        b = os.path.dirname(dep)
        if a != b and not inside(a, b):
            folder_graph.setdefault(a, set()).add(b)
for comp in cycles(folder_graph):
    faults.append("include cycle between folders: " + ", ".join(comp))

for f in faults:
    print(f)
print(f"{len(files)} files checked, {len(faults)} faults")
sys.exit(1 if faults else 0)
