"""Reads the level curve (levels.txt) into Level records and turns them into the game's level and tutorial files.

The description format is explained in README.md beside this file. Every problem is reported as
"levels.txt:LINE: level N: what is wrong", so a designer can jump straight to it.
"""

import re
from dataclasses import dataclass, field

COLOURS = {"R": 1, "Y": 2, "G": 3, "B": 4, "P": 5, "O": 6}
COLOUR_NAMES = {1: "red", 2: "yellow", 3: "green", 4: "blue", 5: "purple", 6: "orange"}
SPECIALS = {"h": 1, "v": 2, "a": 3, "c": 4, "f": 5}  # row rocket, column rocket, area bomb, colour, fly

TARGETS = {
    "gold": 0, "red": 1, "yellow": 2, "green": 3, "blue": 4, "purple": 5, "orange": 6, "bottle": 7, "carton": 8,
    "sand": 9, "grass": 10, "balloon": 11, "diamond": 12, "duck": 13, "cake": 14, "jelly": 15, "bread": 16,
    "lamp": 17, "bubble": 18, "grassstone": 19, "oil": 20, "cloth": 21, "jewel": 22, "pot": 23,
}
TARGET_NAMES = {v: k for k, v in TARGETS.items()}

# Spawn names besides the colour letters: balloon 7, bottle 8.
SPAWNS = dict(COLOURS, balloon=7, bottle=8)

# Spawn weight of a colour written without one. The first board's colours are taken out of the colour bag (3 entries
# per weight unit), so the bag must hold more entries than the board has random cells.
DEFAULT_WEIGHT = 10

# Booster slots of the bar, in order.
BOOSTERS = {0: "hammer", 1: "cross", 2: "bomb", 3: "windmill"}


class DescError(Exception):
    pass


@dataclass
class Cell:
    code: int = 0                 # board code: 0 playable, -1 hole, -2 spawner, -3 wall
    piece: object = "random"      # "random", None (no piece), or {"list", "kind", "type", "level"}
    obstacle: dict = None         # {"kind", "type", "level", "big"} anchored here
    covered_by: tuple = None      # anchor cell of the 2 x 2 blocker covering this cell
    empty_start: bool = False     # starts empty (filled by the first refill)
    ice: int = 0
    rubber: int = 0
    coat: bool = False            # bubble coat on the piece
    cage: int = 0
    bubble: int = 0               # bubble blocker over the cell
    sand: int = 0                 # floor tile layers
    oil: bool = False
    grass: bool = False
    portal_in: int = 0
    portal_out: int = 0
    duck_exit: bool = False
    token: str = "."


@dataclass
class GuideStep:
    kind: str                     # "swap", "tap", "ui", "booster", "energy"
    text: str
    line: int
    cells: list = field(default_factory=list)    # swap: two cells, tap: one
    show: list = None             # explicit holes, else worked out from the step
    also: list = field(default_factory=list)     # holes added to the worked-out ones
    makes: str = None             # swap: what the designer says the swap makes
    text_at: tuple = None         # board steps: where the text box goes
    rect_at: tuple = None         # ui steps: centre of the hole
    rect_size: tuple = None       # ui steps: size of the hole
    slot: int = None              # booster steps: the booster slot


@dataclass
class Level:
    number: int
    line: int
    title: str = ""
    moves: int = 20
    difficulty: int = 0
    creators: list = field(default_factory=list)  # [(k, v)]
    targets: list = field(default_factory=list)   # [(code, num)]
    legend: dict = field(default_factory=dict)
    rows: list = field(default_factory=list)      # token rows, top row first
    row_lines: list = field(default_factory=list)
    guide: list = field(default_factory=list)
    cells: dict = field(default_factory=dict)     # {(r, c): Cell}
    width: int = 0
    height: int = 0

    def cell(self, r, c):
        return self.cells.get((r, c))

    def err(self, line, what):
        return DescError("levels.txt:%d: level %d: %s" % (line, self.number, what))


# ---- cell tokens --------------------------------------------------------------------------------------------------

_PIECES = [
    (r"([RYGBPO])([hvacf]?)", lambda m: dict(list="objBoxes", kind=0, type=COLOURS[m[1]],
                                              level=SPECIALS.get(m[2], 0))),
    (r"balloon", lambda m: dict(list="objBoxes", kind=1, type=0, level=0)),
    (r"bottle", lambda m: dict(list="objBoxes", kind=0, type=8, level=0)),
    (r"jelly(\d)", lambda m: dict(list="objBoxes", kind=2, type=0, level=int(m[1]))),
    (r"diamond", lambda m: dict(list="objBoxes", kind=3, type=0, level=0)),
    (r"grassbag(\d)", lambda m: dict(list="objBoxes", kind=4, type=0, level=int(m[1]))),
    (r"timebomb([RYGBPO])", lambda m: dict(list="objBoxes", kind=5, type=COLOURS[m[1]], level=0)),
    (r"duck", lambda m: dict(list="objBoxes", kind=6, type=0, level=0)),
    (r"stone(\d)", lambda m: dict(list="objBoxes", kind=7, type=1, level=int(m[1]))),
    (r"grassstone(\d)", lambda m: dict(list="objBoxes", kind=7, type=2, level=int(m[1]))),
    (r"jam(\d)", lambda m: dict(list="objBoxes", kind=8, type=0, level=int(m[1]))),
]
_OBSTACLES = [
    (r"carton(\d)", lambda m: dict(kind=0, type=1, level=int(m[1]), big=False)),
    (r"carton([RYGBPO])(\d)", lambda m: dict(kind=7, type=COLOURS[m[1]], level=int(m[2]), big=False)),
    (r"lamp(\d)", lambda m: dict(kind=0, type=2, level=int(m[1]), big=False)),
    (r"cake(\d)", lambda m: dict(kind=1, type=1, level=int(m[1]), big=True)),
    (r"cloth", lambda m: dict(kind=1, type=2, level=0, big=True)),
    (r"bubblemachine", lambda m: dict(kind=1, type=3, level=0, big=True)),
    (r"bread", lambda m: dict(kind=2, type=0, level=0, big=False)),
    (r"toybox(\d)", lambda m: dict(kind=3, type=0, level=int(m[1]), big=False)),
    (r"giftbox(\d)", lambda m: dict(kind=4, type=0, level=int(m[1]), big=False)),
    (r"icemachine", lambda m: dict(kind=5, type=0, level=0, big=False)),
    (r"jewel(\d)", lambda m: dict(kind=6, type=0, level=int(m[1]), big=False)),
    (r"pot(\d)", lambda m: dict(kind=8, type=1, level=int(m[1]), big=False)),
]
_MODIFIERS = [
    (r"ice(\d)", "ice"), (r"rubber(\d)", "rubber"), (r"coat", "coat"), (r"cage(\d)", "cage"),
    (r"bubble(\d)", "bubble"), (r"sand(\d)", "sand"), (r"oil", "oil"), (r"grass", "grass"),
    (r"in(\d+)", "portal_in"), (r"out(\d+)", "portal_out"), (r"exit", "duck_exit"),
]
_NON_CELLS = {"-": -1, "^": -2, "#": -3}


def parse_cell(token, legend):
    """A grid token (a legend symbol or parts joined by '+') as a Cell, plus whether it is a 2 x 2 part ('=')."""
    expanded = legend.get(token, token)
    cell = Cell(token=token)
    base_set = False
    part_of_big = False
    for part in expanded.split("+"):
        part = legend.get(part, part)
        if "+" in part:
            raise ValueError("legend symbols cannot nest composite tokens (%r)" % part)
        if part in _NON_CELLS:
            cell.code, cell.piece = _NON_CELLS[part], None
            base_set = True
            continue
        if part in (".", "_", "="):
            if base_set:
                raise ValueError("token %r has two things in one cell" % token)
            base_set = True
            if part == "_":
                cell.piece, cell.empty_start = None, True
            elif part == "=":
                cell.piece, part_of_big = None, True
            continue
        for pat, make in _PIECES:
            m = re.fullmatch(pat, part)
            if m:
                if base_set:
                    raise ValueError("token %r has two things in one cell" % token)
                cell.piece, base_set = make(m), True
                break
        else:
            for pat, make in _OBSTACLES:
                m = re.fullmatch(pat, part)
                if m:
                    if base_set:
                        raise ValueError("token %r has two things in one cell" % token)
                    cell.piece, cell.obstacle, base_set = None, make(m), True
                    break
            else:
                for pat, name in _MODIFIERS:
                    m = re.fullmatch(pat, part)
                    if m:
                        if getattr(cell, name):
                            raise ValueError("token %r sets %s twice" % (token, name))
                        setattr(cell, name, int(m[1]) if m.groups() else True)
                        break
                else:
                    raise ValueError("unknown cell part %r in token %r" % (part, token))
    return cell, part_of_big


# ---- the description file -------------------------------------------------------------------------------------

def _point(text, what, level, line):
    m = re.fullmatch(r"(-?\d+),(-?\d+)", text)
    if not m:
        raise level.err(line, "%s %r is not r,c" % (what, text))
    return int(m[1]), int(m[2])


def _pair(text, sep, what, level, line):
    m = re.fullmatch(r"(-?\d+)%s(-?\d+)" % re.escape(sep), text)
    if not m:
        raise level.err(line, "%s %r is not a%s%sb" % (what, text, sep, sep))
    return int(m[1]), int(m[2])


def _parse_guide(level, words, text, line):
    kind = words[0] if words else ""
    step = GuideStep(kind=kind, text=text, line=line)
    rest = words[1:]
    if kind == "swap":
        if len(rest) < 2:
            raise level.err(line, "a swap step needs two cells")
        step.cells = [_point(rest[0], "cell", level, line), _point(rest[1], "cell", level, line)]
        rest = rest[2:]
    elif kind == "tap":
        if not rest:
            raise level.err(line, "a tap step needs a cell")
        step.cells = [_point(rest[0], "cell", level, line)]
        rest = rest[1:]
    elif kind in ("ui", "energy"):
        if len(rest) < 2:
            raise level.err(line, "a %s step needs the hole's centre x,y and size WxH" % kind)
        step.rect_at = _pair(rest[0], ",", "hole centre", level, line)
        step.rect_size = _pair(rest[1], "x", "hole size", level, line)
        rest = rest[2:]
    elif kind == "booster":
        if not rest or rest[0] not in [str(k) for k in BOOSTERS]:
            raise level.err(line, "a booster step needs its slot 0-3")
        step.slot = int(rest[0])
        rest = rest[1:]
    else:
        raise level.err(line, "unknown guide step %r (swap, tap, ui, energy, booster)" % kind)
    i = 0
    while i < len(rest):
        key = rest[i]
        if key == "makes" and i + 1 < len(rest):
            step.makes = rest[i + 1]
            i += 2
        elif key == "textat" and i + 1 < len(rest):
            step.text_at = _pair(rest[i + 1], ",", "text position", level, line)
            i += 2
        elif key in ("show", "also"):
            pts = []
            i += 1
            while i < len(rest) and re.fullmatch(r"-?\d+,-?\d+", rest[i]):
                pts.append(_point(rest[i], "cell", level, line))
                i += 1
            if key == "show":
                step.show = pts
            else:
                step.also = pts
        else:
            raise level.err(line, "unexpected %r in the guide step" % key)
    if not text:
        raise level.err(line, "a guide step needs its text after ':'")
    return step


_KEYWORDS = ("level", "moves", "difficulty", "colours", "target", "legend", "board", "guide")


def parse(text):
    """All levels of a description text, in file order."""
    levels = []
    cur = None
    in_board = False
    for n, raw in enumerate(text.splitlines(), 1):
        # Comments run from "//" to the end of the line ("#" is the wall token).
        line = raw.split("//", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        key = words[0]
        if in_board and key not in _KEYWORDS:
            cur.rows.append(words)
            cur.row_lines.append(n)
            continue
        in_board = False
        if key == "level":
            m = re.fullmatch(r"\s*level\s+(\d+)\s*(?::\s*(.*))?", line)
            if not m:
                raise DescError("levels.txt:%d: 'level N: title' expected" % n)
            cur = Level(number=int(m[1]), line=n, title=(m[2] or "").strip())
            levels.append(cur)
            continue
        if cur is None:
            raise DescError("levels.txt:%d: %r before the first 'level' line" % (n, key))
        if key == "moves":
            cur.moves = int(words[1])
        elif key == "difficulty":
            cur.difficulty = int(words[1])
        elif key == "colours":
            for w in words[1:]:
                name, _, weight = w.partition(":")
                if name not in SPAWNS:
                    raise cur.err(n, "unknown spawn %r (colour letters, balloon, bottle)" % name)
                cur.creators.append((SPAWNS[name], int(weight) if weight else DEFAULT_WEIGHT))
        elif key == "target":
            if len(words) != 3 or words[1] not in TARGETS:
                raise cur.err(n, "'target NAME COUNT' expected; names: %s" % ", ".join(TARGETS))
            cur.targets.append((TARGETS[words[1]], int(words[2])))
        elif key == "legend":
            for w in words[1:]:
                sym, eq, val = w.partition("=")
                if not eq or not sym or not val:
                    raise cur.err(n, "legend entries are SYMBOL=token (got %r)" % w)
                cur.legend[sym] = val
        elif key == "board":
            in_board = True
        elif key == "guide":
            head, sep, body = line.partition(" : ")
            cur.guide.append(_parse_guide(cur, head.split()[1:], body.strip() if sep else "", n))
        else:
            raise cur.err(n, "unknown line %r" % key)
    for lv in levels:
        build_cells(lv)
    return levels


def build_cells(lv):
    if not lv.rows:
        raise lv.err(lv.line, "no board")
    lv.height = len(lv.rows)
    lv.width = len(lv.rows[0])
    for row, n in zip(lv.rows, lv.row_lines):
        if len(row) != lv.width:
            raise lv.err(n, "row has %d cells, the first row has %d" % (len(row), lv.width))
    bigs = []
    for t, (row, n) in enumerate(zip(lv.rows, lv.row_lines)):
        c = lv.height - 1 - t
        for r, token in enumerate(row):
            try:
                cell, part = parse_cell(token, lv.legend)
            except ValueError as e:
                raise lv.err(n, str(e))
            cell.line = n
            if part:
                cell.covered_by = "?"
            lv.cells[(r, c)] = cell
            if cell.obstacle and cell.obstacle["big"]:
                bigs.append((r, c, n))
    for r, c, n in bigs:
        for p in ((r + 1, c), (r, c - 1), (r + 1, c - 1)):
            other = lv.cells.get(p)
            if other is None or other.covered_by != "?":
                raise lv.err(n, "the 2 x 2 blocker at (%d, %d) needs '=' right of it, below it and below-right"
                             % (r, c))
            other.covered_by = (r, c)
    for (r, c), cell in lv.cells.items():
        if cell.covered_by == "?":
            raise lv.err(cell.line, "'=' at (%d, %d) belongs to no 2 x 2 blocker on its upper left" % (r, c))


# ---- the game's files -------------------------------------------------------------------------------------------

def _obj(kind, typ, level, r, c):
    return {"kind": kind, "type": typ, "level": level, "x": r, "y": c}


def level_record(lv, ground_codes):
    """The level file's JSON object (keys as the game reads them)."""
    lists = {k: [] for k in ("objBoxes", "objObstacles", "objCage", "objPaoPao", "objFloor", "objGrass",
                             "objRubber", "objIce", "objTp", "objSetup")}
    order = sorted(lv.cells, key=lambda p: (-p[1], p[0]))  # as the board reads: top row first, left to right
    for (r, c) in order:
        cell = lv.cells[(r, c)]
        if cell.portal_in:
            lists["objTp"].append(_obj(0, 0, cell.portal_in, r, c))
        if cell.portal_out:
            lists["objTp"].append(_obj(0, 1, cell.portal_out, r, c))
        if cell.duck_exit:
            lists["objTp"].append(_obj(0, 2, 0, r, c))
        if cell.grass:
            lists["objGrass"].append(_obj(0, 0, 0, r, c))
        if cell.sand:
            lists["objFloor"].append(_obj(0, 1, cell.sand, r, c))
        if cell.oil:
            lists["objFloor"].append(_obj(0, 0, 0, r, c))
        if cell.obstacle:
            o = cell.obstacle
            lists["objObstacles"].append(_obj(o["kind"], o["type"], o["level"], r, c))
        if isinstance(cell.piece, dict):
            p = cell.piece
            lists[p["list"]].append(_obj(p["kind"], p["type"], p["level"], r, c))
        if cell.empty_start:
            lists["objIce"].append(_obj(1, 0, 0, r, c))
        if cell.cage:
            lists["objCage"].append(_obj(0, 1, cell.cage, r, c))
        if cell.bubble:
            lists["objPaoPao"].append(_obj(0, 1, cell.bubble, r, c))
        if cell.rubber:
            lists["objRubber"].append(_obj(0, 0, cell.rubber, r, c))
        if cell.ice:
            lists["objIce"].append(_obj(0, 0, cell.ice, r, c))
        if cell.coat:
            lists["objIce"].append(_obj(2, 0, 0, r, c))
    rec = {
        "mode": 0,
        "width": lv.width,
        "height": lv.height,
        "move": lv.moves,
        "difficulty": lv.difficulty,
        "targets": [{"type": t, "num": n} for t, n in lv.targets],
        "creators": [{"k": k, "v": v} for k, v in lv.creators],
        "boradData": [lv.cells[(r, c)].code for c in range(lv.height - 1, -1, -1) for r in range(lv.width)],
        "groundData": [ground_codes[(j, i)] for i in range(lv.height + 1) for j in range(lv.width + 1)],
    }
    rec.update(lists)
    return rec


def dump_level(rec):
    """The level record as text: one key per line, board rows and object entries one per line."""
    w = rec["width"]
    out = ["{"]
    keys = list(rec)
    for i, k in enumerate(keys):
        v = rec[k]
        comma = "," if i + 1 < len(keys) else ""
        if k in ("boradData", "groundData") and v:
            step = w if k == "boradData" else w + 1
            rows = [", ".join("%d" % x for x in v[j:j + step]) for j in range(0, len(v), step)]
            out.append('  "%s": [\n    %s\n  ]%s' % (k, ",\n    ".join(rows), comma))
        elif isinstance(v, list) and v and isinstance(v[0], dict):
            items = ",\n    ".join(_inline(x) for x in v)
            out.append('  "%s": [\n    %s\n  ]%s' % (k, items, comma))
        else:
            out.append('  "%s": %s%s' % (k, _inline(v), comma))
    out.append("}")
    return "\n".join(out) + "\n"


def _inline(v):
    import json
    return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))


def dump_guide(cfg):
    import json
    lines = ["{", '  "level": %d,' % cfg["level"], '  "stepList": [']
    steps = []
    for s in cfg["stepList"]:
        body = ",\n      ".join('"%s": %s' % (k, json.dumps(v, ensure_ascii=False, separators=(", ", ": ")))
                                for k, v in s.items())
        steps.append("    {\n      %s\n    }" % body)
    lines.append(",\n".join(steps))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"
