"""Brings generated files up to date: only a file whose bytes differ is written, so timestamps and git stay
quiet, and a check run writes nothing and only names what is out of date."""

import argparse
import os

# The repository's resources folder, where the generators write by default.
RESOURCES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources"))


def arguments(doc):
    """The generators' shared command line: --out RESOURCES_DIR and --check; `doc` is the script's docstring."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--out", default=RESOURCES)
    ap.add_argument("--check", action="store_true")
    return ap.parse_args()


def sync(files, check):
    """Returns the paths of `files` (path -> bytes) that differ on disk; writes them unless `check`."""
    stale = []
    for path, data in files.items():
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        stale.append(path)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    return stale
