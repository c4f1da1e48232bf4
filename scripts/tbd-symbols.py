#!/usr/bin/env python3
"""The symbols a text-based stub (.tbd, version 4) exports for one target.

  tbd-symbols.py STUB TARGET      e.g. libSystem.11.tbd arm64-macos

Prints one name a line: every symbol, weak symbol and thread-local symbol of
the stub's export and re-export lists whose targets include TARGET, in all of
its documents (libSystem's re-exported libraries are documents of its stub).
"""
import re
import sys

SYMBOL_KEYS = ("symbols", "weak-symbols", "thread-local-symbols")


def flow_lists(text):
    """(key, items) for every `key: [ ... ]` flow list, in order."""
    for match in re.finditer(r"([A-Za-z-]+):\s*\[([^\]]*)\]", text):
        items = [item.strip().strip("'\"") for item in match.group(2).split(",")]
        yield match.group(1), [item for item in items if item]


def exported(stub, target):
    names = set()
    for document in re.split(r"^---.*$", stub, flags=re.M):
        # The lists under exports: and reexports:, up to the next key at the
        # start of a line.
        for section in re.finditer(r"^(?:exports|reexports):\n((?:[ -].*\n?)*)", document, flags=re.M):
            targets = []
            for key, items in flow_lists(section.group(1)):
                if key == "targets":
                    targets = items
                elif key in SYMBOL_KEYS and target in targets:
                    names.update(items)
    return names


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tbd-symbols.py STUB TARGET")
    with open(sys.argv[1], encoding="utf-8") as stub:
        names = exported(stub.read(), sys.argv[2])
    if not names:
        sys.exit(f"tbd-symbols: {sys.argv[1]} exports nothing for {sys.argv[2]}")
    print("\n".join(sorted(names)))


if __name__ == "__main__":
    main()
