#!/usr/bin/env python3
"""Fails when a source file includes a folder that docs/architecture.md does
not allow its folder to include, naming the file and the line.

The allowed includes are the two tables under "## Who may include whom" in
docs/architecture.md: one row per top folder, then the files or subfolders
that may include more than their folder. The test reads the tables, so the
document and the check cannot say different things.

Usage: include_layers_test.py SOURCE_DIR
"""

import os
import re
import sys

HEADING = "## Who may include whom"
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE = re.compile(r"`([^`]+)`")


def read_tables(doc_path):
    """Returns ([(folder, allowed prefixes)], [(path prefix, allowed prefixes)])."""
    with open(doc_path, encoding="utf-8") as doc:
        lines = doc.read().splitlines()
    try:
        start = lines.index(HEADING)
    except ValueError:
        raise SystemExit(f"{doc_path}: no section '{HEADING}'")
    tables, rows = [], None
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if rows is None:
                rows = []  # the header row
                continue
            if set(cells[0]) <= set("-: "):
                continue  # the rule under the header
            # Paths are the code spans with a slash (or "*"); other code
            # spans are names in the explanation.
            paths = [[c for c in CODE.findall(cell) if "/" in c or c == "*"] for cell in cells[:2]]
            rows.append((paths[0], paths[1]))
        elif rows is not None:
            tables.append(rows)
            rows = None
    if rows is not None:
        tables.append(rows)
    if len(tables) != 2:
        raise SystemExit(f"{doc_path}: '{HEADING}' must hold two tables, found {len(tables)}")
    folders = [(f.rstrip("/"), allowed) for names, allowed in tables[0] for f in names]
    extras = [(p, allowed) for names, allowed in tables[1] for p in names]
    return folders, extras


def allows(allowed, include):
    return any(a == "*" or include.startswith(a) for a in allowed)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    root = os.path.abspath(sys.argv[1])
    folders, extras = read_tables(os.path.join(root, "docs", "architecture.md"))
    table = dict(folders)
    faults = []

    # Every folder of the tree that holds sources has its row, and every row
    # its folder.
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if not os.path.isdir(path) or name.startswith(".") or name.startswith("build") or name in table:
            continue
        if any(f.endswith(SOURCE_SUFFIXES) for _, _, files in os.walk(path) for f in files):
            faults.append(f"{name}/: a folder of sources that the table in docs/architecture.md does not list")
    for folder in table:
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append(f"{folder}/: listed in docs/architecture.md but not in the tree")

    used_extras = set()
    for folder in sorted(table):
        for dirpath, dirnames, files in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        include = match.group(1)
                        top = include.split("/")[0]
                        if "/" not in include or top not in table:
                            continue  # not a path from the project's root
                        if top == folder or allows(table[folder], include):
                            continue
                        granted = [p for p, allowed in extras if rel.startswith(p) and allows(allowed, include)]
                        if granted:
                            used_extras.update(granted)
                            continue
                        faults.append(f"{rel}:{number}: {folder}/ may not include \"{include}\"")

    for prefix, _ in extras:
        if prefix not in used_extras:
            faults.append(f"{prefix}: an exception in docs/architecture.md that no include needs any more")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against the layers of docs/architecture.md")
        return 1
    print("every include keeps to the layers of docs/architecture.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
