#!/usr/bin/env python3
"""Writes every picture of the board and the first screens as SVG under resources/.

A picture key "m3game/box/ICE3" becomes resources/m3game/box/ICE3.svg. The table below is the one list
of keys this generator owns; tools/art/keys.txt is written from it so tests can check the set.

usage: tools/art/gen_art.py [--out RESOURCES_DIR] [--check]
  --check  write nothing; exit 1 if any file on disk differs from what would be written
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import blockers as bl  # noqa: E402
import guide  # noqa: E402
import outfiles  # noqa: E402
import pieces  # noqa: E402
import screens  # noqa: E402
import tiles  # noqa: E402
import ui  # noqa: E402

# Every level a level file can hold for a layered blocker gets its own picture.
MAX_LAYER = 9
COLOURS = range(1, 7)


def art_table():
    """(key, builder) for every picture, in a stable order."""
    t = []

    def add(key, fn):
        t.append((key, fn))

    box = "m3game/box/"
    # Pieces: the six colours (the piece template's pictures), their colour-share look, the specials.
    for c in COLOURS:
        add(box + "box%d" % c, lambda c=c: pieces.piece(c))
        add(box + "box%d_1" % c, lambda c=c: pieces.piece_glow(c))
    add(box + "box_row", pieces.special_row)
    add(box + "box_col", pieces.special_col)
    add(box + "box_bomb", pieces.special_bomb)
    add(box + "box_color", pieces.special_color)
    add(box + "box_fly", pieces.special_fly)
    # Pieces without colour and piece-sized blockers.
    add(box + "box_pingzi", bl.bottle)
    add(box + "box_qiu", bl.balloon)
    add(box + "DIAMOND", bl.diamond_item)
    add(box + "wa", bl.duck)
    add(box + "festival", ui.festival_badge)
    for c in COLOURS:
        add(box + "bomb_%d" % c, lambda c=c: bl.time_bomb(c))
    for n in range(10):
        add("m3game/num/%d" % n, lambda n=n: bl.number(n))
    for lv in range(1, MAX_LAYER + 1):
        add(box + "fens%d" % lv, lambda lv=lv: bl.jelly(lv))
        add(box + "JAM_BAG%d" % lv, lambda lv=lv: bl.grass_bag(lv))
        add(box + "stone%d" % lv, lambda lv=lv: bl.stone(lv))
        add(box + "caom%d" % lv, lambda lv=lv: bl.stone(lv, grassy=True))
        add(box + "guojiang%d" % lv, lambda lv=lv: bl.jam(lv))
        # Coats over a piece: ice, rubber ("ICE" is the rubber coat's key), and the cage.
        add(box + "obj_ice_%d" % lv, lambda lv=lv: bl.ice_coat(lv))
        add(box + "ICE%d" % lv, lambda lv=lv: bl.rubber_coat(lv))
        # Pictures by level of the cage, bubble blocker and floor templates (index level - 1).
        add(box + "cage%d" % lv, lambda lv=lv: bl.cage(lv))
        add(box + "paopao%d" % lv, lambda lv=lv: bl.paopao(lv))
        add(box + "sand%d" % lv, lambda lv=lv: bl.floor_tile(lv))
        # One-cell blockers by level.
        add(box + "carton%d" % lv, lambda lv=lv: bl.carton(lv))
        add(box + "deng%d" % lv, lambda lv=lv: bl.lamp(lv))
        add(box + "Toybox%d" % lv, lambda lv=lv: bl.toy_box(lv))
        add(box + "GIFT_BOX%d" % lv, lambda lv=lv: bl.gift_box(lv))
        add(box + "JEWELRY%d" % lv, lambda lv=lv: bl.jewelry(lv))
        add(box + "SHELL%d" % lv, lambda lv=lv: bl.flowerpot(lv))
        for c in COLOURS:
            add(box + "wood/carton_%d_%d" % (c, lv), lambda c=c, lv=lv: bl.carton(lv, colour=c))
    add(box + "bubble1", bl.bubble_coat)
    add(box + "SPREAD_SAND", lambda: bl.floor_tile(1, spread=True))
    add(box + "BreadMachine", bl.bread_machine)
    add(box + "ice_machine", bl.ice_machine)
    # 2×2 blockers: cake slices (and their plate), cloth pieces (and their basket), the bubble machine.
    for p in range(1, 9):
        add(box + "cake_%d" % p, lambda p=p: bl.cake_piece(p))
    add(box + "cake_plate", bl.cake_plate)
    for k in range(1, 6):
        add(box + "cloth%d" % k, lambda k=k: bl.cloth_piece(k))
    add(box + "cloth_base", bl.cloth_base)
    for st in range(1, 4):
        add(box + "haimpp%d" % st, lambda st=st: bl.bubble_machine(st))
    # Portals and the duck exit.
    add("m3game/hole/tp_down", lambda: bl.portal(True))
    add("m3game/hole/tp_up", lambda: bl.portal(False))
    add("m3game/hole/duck_end", bl.duck_exit)
    # Ground tile sets: the board with its border, the grass overlay, the oil overlay.
    for i in range(10):
        add("m3game/map/ground%d" % i, lambda i=i: tiles.ground(i))
        add("m3game/map/grass%d" % i, lambda i=i: tiles.grass(i))
        add("m3game/map/oil%d" % i, lambda i=i: tiles.oil(i))
    # Target icons.
    for code in range(24):
        add("m3game/target/%d" % code, lambda code=code: ui.target_icon(code))
    # Banners.
    add("m3game/combo/nomorematch", lambda: ui.banner("No more matches", "#3C8DEB", "#1B4F9C", w=720))
    add("m3game/combo/LevelComplete", lambda: ui.banner("Level Complete", "#FF8A33", "#8A3A00", w=720, h=170, size=66))
    for n in range(4, 8):
        add("m3game/combo/combo%d" % n, lambda n=n: ui.combo(n))
    add("m3game/combo/5moves", lambda: ui.banner("5 moves left!", "#E8453C", "#8E1A12", w=560, h=130, size=52))
    add("m3game/combo/goodjob", lambda: ui.banner("Good Job!", "#4CBF56", "#1F6A2A", w=600, h=160, size=66))
    add("m3game/combo/tapskip", lambda: ui.banner("Tap to skip", "#9C5DE0", "#4A1A8A", w=420, h=100, size=40,
                                                  sparkles=False))
    # Board panels: target boxes, tick, moves plate, energy bar, booster bar, revive badges.
    add("m3game/ui/target_panel", lambda: ui.panel_box(260, 330))
    add("m3game/ui/target_box", ui.target_box)
    add("m3game/ui/gou", ui.tick)
    add("m3game/ui/moves_bg", ui.moves_bg)
    add("m3game/ui/energy_frame", ui.energy_frame)
    add("m3game/ui/energy_fill", ui.energy_fill)
    add("m3game/ui/energy_lock", ui.energy_lock)
    add("m3game/ui/energy_icon", lambda: ui.energy_icon(False))
    add("m3game/ui/energy_icon2", lambda: ui.energy_icon(True))
    add("m3game/ui/tool_bar", lambda: ui.panel_box(150, 520))
    add("m3game/ui/tool_slot", lambda: ui.tool_slot(False))
    add("m3game/ui/tool_slot_lock", lambda: ui.tool_slot(True))
    add("m3game/ui/num_bg", lambda: ui.count_badge(False))
    add("m3game/ui/add_bg", lambda: ui.count_badge(True))
    add("m3game/ui/step5", lambda: ui.add_step(5))
    add("m3game/ui/step3", lambda: ui.add_step(3))
    # Booster icons: the four of the bar, the video booster and the three brought before a level.
    for k in ("hammer", "cross", "bomb", "windmill", "video", "bring_bomb", "bring_rocket", "bring_color"):
        add("m3game/tool/" + k, lambda k=k: ui.tool_icon(k))
    # Effect particles (white ones are tinted by the game).
    for k in ("dot", "star", "spark", "ring", "glow", "beam", "shard", "tick", "coin", "select", "smoke", "leaf",
              "drop", "plane", "windmill", "hammer"):
        add("m3game/fx/" + k, lambda k=k: ui.fx(k))
    # First screens.
    add("UI/title_bg", screens.title_background)
    add("m3game/ui/game_bg", screens.game_background)
    add("UI/logo", screens.logo)
    add("UI/panel", screens.panel)
    add("UI/ribbon", screens.ribbon_title)
    add("UI/btn_green", lambda: screens.button("#45B649", "#1F6A22"))
    add("UI/btn_orange", lambda: screens.button("#FF9A33", "#A84E00"))
    # The tutorial overlay.
    add("UI/guide_hand", guide.hand)
    add("UI/guide_frame", guide.frame)
    add("UI/btn_close", screens.close_button)
    add("UI/btn_settings", screens.settings_button)
    add("UI/icon_coin", lambda: ui.coin(64))
    add("UI/icon_diamond", screens.diamond_icon)
    add("UI/icon_heart", screens.heart_icon)
    add("UI/logo_bg", screens.logo_background)
    add("UI/bar_frame", screens.loading_frame)
    add("UI/bar_fill", screens.loading_fill)
    return t


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = outfiles.arguments(__doc__)
    table = art_table()
    keys = [k for k, _ in table]
    if len(set(keys)) != len(keys):
        raise SystemExit("gen_art: duplicate keys in the table")
    outputs = {os.path.join(here, "keys.txt"): "".join(k + "\n" for k in keys)}
    for key, fn in table:
        outputs[os.path.join(args.out, key + ".svg")] = fn().render()
    stale = outfiles.sync({p: t.encode("utf-8") for p, t in outputs.items()}, args.check)
    total = sum(len(t.encode("utf-8")) for t in outputs.values())
    print("gen_art: %d pictures, %d bytes, %d %s" % (len(table), total, len(stale),
                                                     "differ" if args.check else "written"))
    return 1 if (args.check and stale) else 0


if __name__ == "__main__":
    sys.exit(main())
