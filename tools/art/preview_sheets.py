#!/usr/bin/env python3
"""Renders contact sheets of the generated art with swapnest-preview, one PNG per group, so the art can
be looked at the way the game rasterises it.

usage: tools/art/preview_sheets.py PREVIEW_BINARY OUT_DIR [--res RESOURCES_DIR]
"""

import argparse
import glob
import os
import subprocess

GROUPS = [  # (sheet, globs, cell size, columns, background)
    ("pieces", ["m3game/box/box?.svg", "m3game/box/box?_1.svg", "m3game/box/box_*.svg"], "80", 9, "FFF4DE"),
    ("pieces_big", ["m3game/box/box?.svg", "m3game/box/box_*.svg"], "160", 6, "FFF4DE"),
    ("items", ["m3game/box/DIAMOND.svg", "m3game/box/wa.svg", "m3game/box/bomb_*.svg", "m3game/num/*.svg",
               "m3game/box/bubble1.svg", "m3game/box/SPREAD_SAND.svg", "m3game/box/BreadMachine.svg",
               "m3game/box/ice_machine.svg", "m3game/hole/*.svg"], "80", 10, "FFF4DE"),
    ("layers", ["m3game/box/%s[1-4].svg" % p for p in ("fens", "JAM_BAG", "stone", "caom", "guojiang", "obj_ice_",
                                                       "ICE", "cage", "paopao", "sand", "carton", "deng", "Toybox",
                                                       "GIFT_BOX", "JEWELRY", "SHELL")], "80", 12, "FFF4DE"),
    ("cartons", ["m3game/box/wood/carton_*_[1-3].svg"], "80", 9, "FFF4DE"),
    ("big", ["m3game/box/cake_*.svg", "m3game/box/cloth*.svg", "m3game/box/haimpp*.svg"], "160", 8, "FFF4DE"),
    ("tiles", ["m3game/map/ground?.svg", "m3game/map/grass?.svg", "m3game/map/oil?.svg"], "80", 10, "6A8CAF"),
    ("targets", ["m3game/target/%d.svg" % i for i in range(24)], "80", 12, "FFF4DE"),
    ("banners", ["m3game/combo/*.svg"], "360x120", 3, "6A8CAF"),
    ("board_ui", ["m3game/ui/*.svg", "m3game/tool/*.svg", "m3game/fx/*.svg"], "96", 12, "6A8CAF"),
    ("screens", ["UI/*.svg"], "320x180", 5, "6A8CAF"),
    ("title", ["UI/title_bg.svg"], "1280x720", 1, "000000"),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("preview")
    ap.add_argument("out")
    ap.add_argument("--res", default=os.path.normpath(os.path.join(here, "..", "..", "resources")))
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    for name, pats, size, cols, bg in GROUPS:
        files = []
        for p in pats:
            for f in sorted(glob.glob(os.path.join(a.res, p))):
                if f not in files:
                    files.append(f)
        if not files:
            continue
        out = os.path.join(a.out, name + ".png")
        subprocess.run([a.preview, "--size", size, "--cols", str(cols), "--bg", bg, "-o", out] + files, check=True,
                       stdout=subprocess.DEVNULL)
        print(out)


if __name__ == "__main__":
    main()
