#!/usr/bin/env python3
"""Writes the shipped levels and their tutorials from the level curve.

    tools/levels/make_levels.py            check every level of levels.txt and write the files
    tools/levels/make_levels.py --check    check, and fail if the files in resources/ differ from the curve
    tools/levels/make_levels.py --table    print the curve as a table (number, what it brings, targets, moves)
    tools/levels/make_levels.py --show N   print level N's grid with coordinates, to find cells for a tutorial

Files written: resources/maps/map<N>.json (the level record) and resources/m3game/guide/level<N>.json (the
in-level tutorial of the levels that have one). A level that fails a check stops the run and nothing is written.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(1, os.path.join(HERE, ".."))

import boardsim  # noqa: E402
import leveldesc as ld  # noqa: E402
import outfiles  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
MAPS = os.path.join(ROOT, "resources", "maps")
GUIDES = os.path.join(ROOT, "resources", "m3game", "guide")

MAX_SIDE = 9        # a taller or wider board does not fit the screen beside the panels
MAX_ART_LEVEL = 9   # layered blockers have pictures for layers 1..9
MAX_TEXT = 150      # characters the tutorial's text box holds comfortably

# Which steps the in-level tutorial shows on which level, in order (the tutorial logic's table): a board step is
# a guided swap or tap, "ui" a highlighted part of the screen closed by a tap, "energy" the full energy bar, and
# ("booster", slot) the booster button of that slot.
BOARD = ("swap", "tap")
TUTORIALS = {
    1: [BOARD, ("ui",)], 2: [BOARD, BOARD], 3: [BOARD, BOARD], 4: [BOARD, BOARD], 5: [BOARD, BOARD],
    6: [BOARD], 7: [BOARD], 8: [("energy",)], 9: [BOARD], 13: [BOARD], 17: [BOARD], 21: [BOARD], 25: [BOARD],
    36: [BOARD], 52: [BOARD],
    12: [("booster", 0), ("tap",)], 24: [("booster", 1), ("tap",)], 27: [("booster", 2), ("tap",)],
    32: [("booster", 3), ("tap",)],
}

MAKES = {"line": (3,), "fly": (4,), "rocket": (5, 6), "bomb": (7,), "colour": (8, 9), "balloon": (10,)}
SPECIAL_SEEDS = (4, 5, 6, 7, 8, 9)


class Checker:
    def __init__(self, lv):
        self.lv = lv
        self.errors = []
        self.warnings = []

    def error(self, what, line=None):
        self.errors.append("levels.txt:%d: level %d: %s" % (line or self.lv.line, self.lv.number, what))

    def warn(self, what, line=None):
        self.warnings.append("levels.txt:%d: level %d: %s" % (line or self.lv.line, self.lv.number, what))


def piece_cells(lv, pred):
    return [p for p, cell in sorted(lv.cells.items()) if isinstance(cell.piece, dict) and pred(cell.piece)]


def obstacle_cells(lv, pred):
    return [p for p, cell in sorted(lv.cells.items()) if cell.obstacle and pred(cell.obstacle)]


def check_basics(ck):
    lv = ck.lv
    if not (1 <= lv.width <= MAX_SIDE and 1 <= lv.height <= MAX_SIDE):
        ck.error("board is %d x %d; at most %d x %d fits the screen" % (lv.width, lv.height, MAX_SIDE, MAX_SIDE))
    if lv.moves < 1:
        ck.error("needs at least one move")
    if lv.difficulty not in (0, 1, 2):
        ck.error("difficulty is 0, 1 or 2")
    if not 1 <= len(lv.targets) <= 2:
        ck.error("a level has one or two targets")
    for code, num in lv.targets:
        if code == 0 or num < 1:
            ck.error("target %s %d cannot be collected" % (ld.TARGET_NAMES[code], num))
    colours = [k for k, v in lv.creators if k <= 6 and v > 0]
    if len(colours) < 3:
        ck.error("new pieces need at least three colours (colours line)")
    if len(set(k for k, _ in lv.creators)) != len(lv.creators):
        ck.error("a spawn is listed twice")
    # The first board's random cells each take one entry out of the bag; a bag that runs dry turns the remaining
    # cells into colourless fly pieces.
    random_cells = sum(1 for cell in lv.cells.values() if cell.code == 0 and cell.piece == "random")
    bag = 3 * sum(v for _, v in lv.creators)
    if bag < 1.5 * random_cells:
        ck.error("the colour bag holds %d entries for %d random cells; raise the spawn weights" % (bag, random_cells))


def check_cells(ck):
    lv = ck.lv
    portals_in, portals_out = {}, {}
    for (r, c), cell in sorted(lv.cells.items()):
        at = "(%d, %d)" % (r, c)
        line = cell.line
        mods = [n for n in ("ice", "rubber", "coat", "cage", "bubble", "sand", "oil", "grass", "portal_in",
                            "portal_out", "duck_exit") if getattr(cell, n)]
        if cell.code != 0:
            if mods:
                ck.error("%s is not a cell but has %s" % (at, ", ".join(mods)), line)
            continue
        holds_piece = cell.piece is not None
        if (cell.ice or cell.rubber or cell.coat) and not holds_piece:
            ck.error("a coat at %s needs a piece under it" % at, line)
        if (cell.cage or cell.bubble) and not holds_piece:
            ck.error("a cage or bubble blocker at %s needs a piece under it" % at, line)
        if cell.cage and cell.bubble:
            ck.error("%s has both a cage and a bubble blocker" % at, line)
        if cell.sand and cell.oil:
            ck.error("%s has both sand and oil" % at, line)
        if (cell.obstacle or cell.covered_by) and (cell.sand or cell.oil or cell.grass):
            ck.error("sand, oil or grass under the blocker at %s never shows or counts" % at, line)
        if cell.empty_start and (cell.portal_in or cell.portal_out):
            ck.error("%s starts empty on a portal" % at, line)
        for name in ("ice", "rubber", "cage", "bubble", "sand"):
            v = getattr(cell, name)
            if v and not 1 <= v <= MAX_ART_LEVEL:
                ck.error("%s %d at %s: layers run 1-%d" % (name, v, at, MAX_ART_LEVEL), line)
        if cell.ice and cell.rubber:
            ck.error("%s has both ice and rubber" % at, line)
        p = cell.piece
        if isinstance(p, dict):
            layered = p["kind"] in (2, 4, 7, 8)
            if layered and not 1 <= p["level"] <= MAX_ART_LEVEL:
                ck.error("the piece at %s has %d layers; 1-%d have pictures" % (at, p["level"], MAX_ART_LEVEL), line)
            if p["kind"] == 3 and not cell.rubber:
                ck.error("the diamond at %s needs rubber around it, or nothing can collect it" % at, line)
            if p["kind"] == 5 and p["type"] not in [k for k, v in lv.creators if v > 0]:
                ck.error("the time bomb at %s counts down by a colour that never spawns" % at, line)
            if p["kind"] == 0 and p["level"] == 4 and cell.ice:
                ck.warn("an iced colour piece at %s" % at, line)
        o = cell.obstacle
        if o:
            if o["kind"] in (0, 3, 4, 6, 7, 8) and not 1 <= o["level"] <= MAX_ART_LEVEL:
                ck.error("the blocker at %s has %d layers; 1-%d have pictures" % (at, o["level"], MAX_ART_LEVEL), line)
            if o["kind"] == 1 and o["type"] == 1 and not 1 <= o["level"] <= 8:
                ck.error("a cake at %s has 1-8 pieces" % at, line)
        if cell.portal_in:
            if cell.portal_in in portals_in:
                ck.error("portal entrance %d appears twice" % cell.portal_in, line)
            portals_in[cell.portal_in] = (r, c)
        if cell.portal_out:
            if cell.portal_out in portals_out:
                ck.error("portal exit %d appears twice" % cell.portal_out, line)
            portals_out[cell.portal_out] = (r, c)
    for pid in set(portals_in) | set(portals_out):
        if not 1 <= pid <= 19:
            ck.error("portal id %d is outside 1-19" % pid)
        if pid not in portals_in or pid not in portals_out:
            ck.error("portal %d needs one entrance (in%d) and one exit (out%d)" % (pid, pid, pid))
    return portals_in, portals_out


def check_board_shape(ck, portals_in, portals_out):
    lv = ck.lv
    playable = lambda r, c: lv.cells[(r, c)].code == 0  # noqa: E731
    for p in boardsim.border_problems(lv.width, lv.height, playable):
        ck.error("the board's border cannot be drawn: " + p)
    code = {p: cell.code for p, cell in lv.cells.items()}
    entrances = {p: pid for pid, p in portals_in.items() if pid in portals_out}
    exits = {pid: p for pid, p in portals_out.items() if pid in portals_in}

    def run(keep_blockers):
        blocked, fixed = set(), set()
        for p, cell in lv.cells.items():
            if cell.code != 0:
                continue
            o = cell.obstacle or (lv.cells[cell.covered_by].obstacle if cell.covered_by else None)
            # Machines stay for the whole level; everything else breaks some time.
            permanent = o and (o["kind"] in (2, 5) or (o["kind"] == 1 and o["type"] == 3))
            if o and (keep_blockers or permanent):
                blocked.add(p)
            if (cell.cage or cell.bubble) and keep_blockers:
                fixed.add(p)
        return boardsim.unfillable_cells(lv.width, lv.height, code, blocked, fixed, entrances, exits)

    for keep in (True, False):
        missing = run(keep)
        when = "at the start" if keep else "once its blockers are gone"
        if missing is None:
            ck.error("the refill never settles %s (a portal loop)" % when)
        elif missing:
            ck.error("cells the refill can never reach %s: %s" % (when, " ".join("(%d, %d)" % p for p in missing)))
    for (r, c), cell in sorted(lv.cells.items()):
        if not cell.duck_exit:
            continue
        k = c - 1
        while k >= 0 and lv.cells[(r, k)].code == -1:
            k -= 1
        if k >= 0 and lv.cells[(r, k)].code == 0:
            ck.warn("the duck exit at (%d, %d) is not at the bottom of its column" % (r, c))


def keys_of(lv):
    return {p: boardsim.match_key(cell) for p, cell in lv.cells.items()}


def certain_moves(lv):
    """Swaps that make a line whatever colours the random cells get, and pre-placed specials that can be fired:
    the moves the first board is sure to offer."""
    keys = keys_of(lv)
    out = []
    for (r, c), cell in sorted(lv.cells.items()):
        if not draggable(cell):
            continue
        if boardsim.is_special(cell):
            out.append(((r, c), None))
            continue
        for other in ((r + 1, c), (r, c + 1)):
            if not draggable(lv.cell(*other)):
                continue
            after = dict(keys)
            after[(r, c)], after[other] = keys.get(other), keys.get((r, c))
            if boardsim.certain_line(after, (r, c)) or boardsim.certain_line(after, other):
                out.append(((r, c), other))
    return out


def check_pieces(ck):
    for problem in boardsim.fixed_lines(keys_of(ck.lv)):
        ck.error("the pre-placed pieces already hold %s" % problem)
    # The board checks for a possible move only after a refill, never at the start: a first board without one
    # would leave the player stuck, and the colour plan alone does not promise one.
    if not certain_moves(ck.lv):
        ck.error("no opening move is certain; pre-place one (for example R R . R in a row)")


def check_targets(ck):
    lv = ck.lv
    spawns = {k for k, v in lv.creators if v > 0}
    count_pieces = lambda pred: len(piece_cells(lv, pred))  # noqa: E731
    count_obs = lambda pred: len(obstacle_cells(lv, pred))  # noqa: E731
    cells = list(lv.cells.values())
    jams = count_pieces(lambda p: p["kind"] == 8)
    have = {
        7: None if 8 in spawns else count_pieces(lambda p: p["kind"] == 0 and p["type"] == 8),
        8: count_obs(lambda o: o["kind"] == 0 and o["type"] == 1),
        9: sum(1 for x in cells if x.sand),
        11: None if 7 in spawns else count_pieces(lambda p: p["kind"] == 1),
        12: count_pieces(lambda p: p["kind"] == 3),
        14: sum(o["level"] for o in (x.obstacle for x in cells) if o and o["kind"] == 1 and o["type"] == 1),
        15: count_pieces(lambda p: p["kind"] == 2),
        17: count_obs(lambda o: o["kind"] == 0 and o["type"] == 2),
        19: count_pieces(lambda p: p["kind"] == 7 and p["type"] == 2),
        21: 5 * count_obs(lambda o: o["kind"] == 1 and o["type"] == 2),
        22: count_obs(lambda o: o["kind"] == 6),
        23: count_obs(lambda o: o["kind"] == 8),
    }
    for code in range(1, 7):
        have[code] = None if code in spawns else count_pieces(lambda p, code=code: p["kind"] == 0 and p["type"] == code)
    codes = [t for t, _ in lv.targets]
    for code, num in lv.targets:
        name = ld.TARGET_NAMES[code]
        if code in have and have[code] is not None and have[code] < num:
            ck.error("target %s %d, but the board holds only %d" % (name, num, have[code]))
        if code == 10:
            grass = sum(1 for x in cells if x.grass)
            bags = count_pieces(lambda p: p["kind"] == 4)
            room = sum(1 for x in cells if x.code == 0 and not x.grass)
            if not grass and not bags:
                ck.error("target grass needs grass or a grass bag on the board")
            if num > room:
                ck.error("target grass %d, but only %d cells can take grass" % (num, room))
        if code == 13:
            sources = count_pieces(lambda p: p["kind"] == 6) + count_obs(lambda o: o["kind"] == 3)
            if not sources or not any(x.duck_exit for x in cells):
                ck.error("target duck needs ducks (or toy boxes) and a duck exit")
        if code == 16 and not count_obs(lambda o: o["kind"] == 2):
            ck.error("target bread needs a bread machine")
        if code == 18:
            coats = sum(1 for x in cells if x.coat)
            machine = count_obs(lambda o: o["kind"] == 1 and o["type"] == 3)
            if not machine and coats < num:
                ck.error("target bubble %d, but only %d bubble coats and no bubble machine" % (num, coats))
        if code == 20:
            oil = sum(1 for x in cells if x.oil) + 9 * jams
            if num != oil:
                ck.error("target oil counts the oil cells plus 9 per jam: %d here, not %d" % (oil, num))
        if code == 21 and not {1, 2, 3, 4, 5} <= spawns:
            ck.warn("a cloth only feels matches of the colours 1-5; some of them never spawn")
    if (count_pieces(lambda p: p["kind"] == 6) or count_obs(lambda o: o["kind"] == 3)) and 13 not in codes:
        ck.error("ducks or toy boxes without a duck target never leave")
    if jams and 20 not in codes:
        ck.warn("jam without an oil target")


# ---- tutorials --------------------------------------------------------------------------------------------------

def draggable(cell):
    return (cell is not None and cell.code == 0 and cell.piece is not None and not cell.obstacle
            and not cell.covered_by and not cell.ice and not cell.rubber and not cell.cage and not cell.bubble
            and not (isinstance(cell.piece, dict) and cell.piece["kind"] == 7))


def swappable_into(cell):
    if cell is None or cell.code != 0 or cell.obstacle or cell.covered_by or cell.bubble or cell.cage:
        return False
    if cell.piece is None:
        return True
    return not cell.ice and not cell.rubber and not (isinstance(cell.piece, dict) and cell.piece["kind"] == 7)


def board_point(lv, r, c):
    return ((r - lv.width * 0.5) * 80 + 40, (c - lv.height * 0.5) * 80 + 40)


def default_text_at(lv, cells):
    ys = [board_point(lv, r, c)[1] for r, c in cells] or [0]
    above = sum(ys) / len(ys) < 0
    y = lv.height * 40 - 110 if above else -(lv.height * 40 - 110)
    return (0, int(y))


def check_guide(ck):
    """Checks the tutorial steps and returns the tutorial file's content (None for a level without one)."""
    lv = ck.lv
    plan = TUTORIALS.get(lv.number)
    if not plan:
        if lv.guide:
            ck.error("only the tutorial levels (%s) show guide steps" % ", ".join(map(str, sorted(TUTORIALS))))
        return None
    if len(lv.guide) != len(plan):
        ck.error("the tutorial of this level shows %d steps, the description has %d" % (len(plan), len(lv.guide)))
        return None
    keys = keys_of(lv)
    steps = []
    landing = None  # cell and seed of the special the previous guided swap forms
    for n, (step, want) in enumerate(zip(lv.guide, plan), 1):
        allowed = want if want[0] != "booster" else ("booster",)
        if step.kind not in allowed:
            ck.error("step %d must be %s, not %s" % (n, " or ".join(allowed), step.kind), step.line)
            continue
        if step.kind == "booster" and step.slot != want[1]:
            ck.error("step %d lifts booster %d; this level's tutorial shows booster %d" % (n, step.slot, want[1]),
                     step.line)
        if len(step.text) > MAX_TEXT:
            ck.error("step %d's text has %d characters; keep it under %d" % (n, len(step.text), MAX_TEXT), step.line)
        for p in step.cells + (step.show or []) + step.also:
            cell = lv.cell(*p)
            if cell is None or cell.code != 0:
                ck.error("step %d names (%d, %d), which is not a cell of the board" % (n, p[0], p[1]), step.line)
        if ck.errors:
            continue
        show = []
        swap = []
        if step.kind == "swap":
            a, b = step.cells
            if abs(a[0] - b[0]) + abs(a[1] - b[1]) != 1:
                ck.error("step %d swaps cells that are not neighbours" % n, step.line)
                continue
            if not draggable(lv.cell(*a)) or not swappable_into(lv.cell(*b)):
                ck.error("step %d: the piece at (%d, %d) cannot be swapped with (%d, %d)" % (n, *a, *b), step.line)
                continue
            swap = [a, b]
            if step.makes == "fires":
                if n == 1 or landing is None or landing[0] != a:
                    ck.error("step %d fires the special the step before formed; it must start at that cell" % n,
                             step.line)
                    continue
                if a[1] != 0:
                    ck.error("step %d: the special at (%d, %d) must sit on the bottom row so the refill cannot "
                             "move it before this step shows" % (n, *a), step.line)
                show = [a, b]
            else:
                after = dict(keys)
                after[a], after[b] = keys.get(b), keys.get(a)
                try:
                    sa, sb = boardsim.match_item(after, a), boardsim.match_item(after, b)
                except boardsim.Uncertain as e:
                    ck.error("step %d's result depends on random pieces; pin %s" %
                             (n, " ".join("(%d, %d)" % p for p in sorted(set(e.cells)))), step.line)
                    continue
                special = boardsim.is_special(lv.cell(*a)) or boardsim.is_special(lv.cell(*b))
                both = boardsim.is_special(lv.cell(*a)) and boardsim.is_special(lv.cell(*b))
                made = [s for s in (sa, sb) if s]
                if step.makes == "combo":
                    if not both:
                        ck.error("step %d makes a combo only when both pieces are special" % n, step.line)
                elif step.makes == "fires":
                    pass
                elif step.makes in MAKES:
                    if not any(s in MAKES[step.makes] for s in made):
                        got = ", ".join(boardsim.SEED_NAMES[s] for s in made) or ("a special firing" if special
                                                                                  else "nothing")
                        ck.error("step %d should make a %s but makes %s" % (n, step.makes, got), step.line)
                        continue
                    others = [s for s in made if s not in MAKES[step.makes]]
                    if others:
                        ck.warn("step %d also makes %s" % (n, ", ".join(boardsim.SEED_NAMES[s] for s in others)),
                                step.line)
                else:
                    ck.error("step %d needs 'makes' (%s, combo, fires)" % (n, ", ".join(MAKES)), step.line)
                    continue
                landing = None
                for cell_at, s in ((a, sa), (b, sb)):
                    if s in SPECIAL_SEEDS:
                        landing = (cell_at, s)
                cleared = set()
                for cell_at, state in ((a, sa), (b, sb)):
                    if state:
                        cleared |= boardsim.line_cells(after, cell_at)
                show = sorted(cleared) + [p for p in (a, b) if p not in cleared]
        elif step.kind == "tap":
            (t,) = step.cells
            cell = lv.cell(*t)
            prev = lv.guide[n - 2] if n > 1 else None
            if prev is not None and prev.kind == "booster":
                if prev.slot == 2 and not (isinstance(cell.piece, dict) and cell.piece["kind"] == 0 and
                                           1 <= cell.piece["type"] <= 6 and cell.piece["level"] == 0 and
                                           not (cell.ice or cell.rubber or cell.cage or cell.bubble)):
                    ck.error("step %d: the bomb booster needs a pinned plain colour piece at (%d, %d)" % (n, *t),
                             step.line)
            elif not boardsim.is_special(cell) or cell.piece["level"] == 4:
                ck.error("step %d: a guided tap without a booster double-taps a special; (%d, %d) holds none"
                         % (n, *t), step.line)
            swap = [t]
            show = [t]
        if ck.errors:
            continue
        if step.show is not None:
            show = list(step.show)
        show += [p for p in step.also if p not in show]
        rect = (0, 0)
        if step.kind in ("swap", "tap"):
            pos = step.text_at or default_text_at(lv, show)
        elif step.kind in ("ui", "energy"):
            pos, rect = step.rect_at, step.rect_size
            if rect[0] <= 0 or rect[1] <= 0:
                ck.error("step %d's hole needs a size" % n, step.line)
        else:
            pos = step.text_at or (0, 0)
        steps.append({
            "step": n,
            "guideSprite": "",
            "guideText": step.text,
            "showPoints": [{"x": r, "y": c} for r, c in show],
            "swapPoints": [{"x": r, "y": c} for r, c in swap],
            "isShowTap": step.kind in ("ui", "energy"),
            "maskPos": {"x": pos[0], "y": pos[1]},
            "maskRect": {"x": rect[0], "y": rect[1]},
        })
    return {"level": lv.number, "stepList": steps}


def check_level(lv):
    ck = Checker(lv)
    check_basics(ck)
    portals_in, portals_out = check_cells(ck)
    if not ck.errors:
        check_board_shape(ck, portals_in, portals_out)
        check_pieces(ck)
        check_targets(ck)
    guide = check_guide(ck) if not ck.errors else None
    return ck, guide


def render(lv):
    ground = boardsim.carve(lv.width, lv.height, lambda r, c: lv.cells[(r, c)].code == 0)
    return ld.dump_level(ld.level_record(lv, ground))


def show_grid(lv):
    width = max(len(t) for row in lv.rows for t in row)
    lines = ["level %d (%d x %d): r runs left to right, c bottom to top" % (lv.number, lv.width, lv.height)]
    for t, row in enumerate(lv.rows):
        c = lv.height - 1 - t
        lines.append("c=%d  " % c + " ".join(tok.ljust(width) for tok in row))
    lines.append("r=   " + " ".join(str(r).ljust(width) for r in range(lv.width)))
    return "\n".join(lines)


def intro_table(levels):
    out = ["| Level | Introduces | Targets | Moves | Board | Tutorial |", "|---|---|---|---|---|---|"]
    for lv in levels:
        targets = ", ".join("%s %d" % (ld.TARGET_NAMES[t], n) for t, n in lv.targets)
        tut = ""
        if lv.number in TUTORIALS:
            tut = " / ".join(s.kind + (" %d" % s.slot if s.slot is not None else "") for s in lv.guide)
        extra = {1: " (hard)", 2: " (super hard)"}.get(lv.difficulty, "")
        out.append("| %d | %s%s | %s | %d | %dx%d | %s |" % (lv.number, lv.title, extra, targets, lv.moves,
                                                           lv.width, lv.height, tut))
    return "\n".join(out)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="fail if resources/ differ from the curve")
    ap.add_argument("--table", action="store_true", help="print the curve as a markdown table")
    ap.add_argument("--show", type=int, metavar="N", help="print level N's grid with coordinates")
    ap.add_argument("--curve", default=os.path.join(HERE, "levels.txt"), help="the level description")
    args = ap.parse_args(argv)

    with open(args.curve, encoding="utf-8") as f:
        try:
            levels = ld.parse(f.read())
        except ld.DescError as e:
            print(e, file=sys.stderr)
            return 1
    numbers = [lv.number for lv in levels]
    problems = []
    if sorted(numbers) != list(range(1, len(levels) + 1)):
        problems.append("levels.txt: the levels must run 1, 2, 3, ... without gaps or repeats")
    if args.show:
        for lv in levels:
            if lv.number == args.show:
                print(show_grid(lv))
        return 0
    if args.table:
        print(intro_table(levels))
        return 0

    outputs = {}
    warnings = []
    for lv in levels:
        ck, guide = check_level(lv)
        problems += ck.errors
        warnings += ck.warnings
        if ck.errors:
            continue
        outputs[os.path.join(MAPS, "map%d.json" % lv.number)] = render(lv)
        if guide is not None:
            outputs[os.path.join(GUIDES, "level%d.json" % lv.number)] = ld.dump_guide(guide)
    for w in warnings:
        print("warning: " + w, file=sys.stderr)
    if problems:
        for p in problems:
            print(p, file=sys.stderr)
        print("%d problem(s); nothing written" % len(problems), file=sys.stderr)
        return 1
    files = {path: text.encode("utf-8") for path, text in sorted(outputs.items())}
    stale = outfiles.sync(files, args.check)
    if args.check:
        for path in stale:
            print("out of date: " + os.path.relpath(path, ROOT), file=sys.stderr)
        if stale:
            return 1
        print("%d levels, %d files up to date" % (len(levels), len(outputs)))
        return 0
    print("%d levels checked; %d of %d files written" % (len(levels), len(stale), len(outputs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
