"""Brings generated files up to date: only a file whose bytes differ is written, so timestamps and git stay
quiet, and a check run writes nothing and only names what is out of date."""

import os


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
