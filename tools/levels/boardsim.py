"""Grid-only copies of the board rules that a level designer needs checked before a level ships.

Nothing here draws or animates: the level tool asks these functions whether a board's border tiles show the
board truthfully, whether every cell can be refilled, whether the pre-placed pieces already hold a line, and what
a tutorial's guided swap makes. Cells are addressed (r, c) as the game does: r from the left edge, c from the
bottom row. `cells` is a dict {(r, c): Cell} covering the whole width x height rectangle (see leveldesc.Cell).
"""

# ---- border tiles ---------------------------------------------------------------------------------------------

# Quadrants each tile picture covers (the art's tile set), before the code's mirror or turn.
TILE_QUADS = {
    0: {"BL"}, 1: {"TL", "TR", "BL", "BR"}, 2: {"BL"}, 3: {"TL", "BR"}, 4: {"TL", "BR"},
    5: {"TR", "BL", "BR"}, 6: {"TR", "BL", "BR"}, 7: {"BL", "BR"}, 8: set(), 9: set(),
}
_MIRROR_H = {"TL": "TR", "TR": "TL", "BL": "BR", "BR": "BL"}
_MIRROR_V = {"TL": "BL", "BL": "TL", "TR": "BR", "BR": "TR"}
_TURN_CW = {"TL": "TR", "TR": "BR", "BR": "BL", "BL": "TL"}   # rotated -90 degrees
_TURN_CCW = {v: k for k, v in _TURN_CW.items()}              # rotated +90 degrees

# Carving table of the overlay: vertex code -> code seen from corners 1..4 of an uncovered cell (None = unchanged).
_CARVE = {
    1: (36, 25, 15, 6), 3: (42, None, None, None), 4: (40, None, None, None), 5: (23, 77, 17, None),
    6: (24, 67, 7, None), 7: (0, 12, 12, 12), 11: (35, 26, 16, 5), 15: (57, 3, None, None),
    16: (47, 4, None, None), 17: (2, 10, None, None), 25: (37, None, None, None), 26: (27, None, None, None),
    27: (None, None, 40, 32), 37: (None, None, 42, 30), 47: (None, 40, None, 2), 57: (None, 42, None, 0),
    67: (30, 12, 12, 12), 77: (32, None, 10, None),
}


def tile_quadrants(code):
    """Quadrants a tile code draws, after its mirror and turn (the tile picture is mirrored first, then turned)."""
    quads = set(TILE_QUADS[code % 10])
    o = code // 10
    if o in (1, 3, 5, 6):
        quads = {_MIRROR_H[q] for q in quads}
    if o in (2, 3):
        quads = {_MIRROR_V[q] for q in quads}
    if o in (4, 5):
        quads = {_TURN_CW[q] for q in quads}
    if o in (6, 7):
        quads = {_TURN_CCW[q] for q in quads}
    return quads


def _full_cover(width, height):
    v = {}
    for i in range(height + 1):
        for j in range(width + 1):
            last_col, last_row = j == width, i == height
            if i == 0:
                code = 10 if j == 0 else ((0 if last_col else 7) if j % 2 == 1 else (2 if last_col else 17))
            elif j == 0:
                code = (30 if last_row else 67) if i % 2 == 1 else (32 if last_row else 77)
            elif (i + j) % 2 == 0:
                code = 40 if last_col and last_row else 47 if last_col else 27 if last_row else 11
            else:
                code = 42 if last_col and last_row else 57 if last_col else 37 if last_row else 1
            v[(j, i)] = code
    return v


def _carved(code, corner):
    if code % 10 in (0, 2):
        return 8
    row = _CARVE.get(code)
    if row is None or row[corner - 1] is None:
        return code
    return row[corner - 1]


def carve(width, height, covered):
    """Vertex codes {(j, i): code} of an overlay over the cells where covered(r, c) holds; j from the left edge,
    i from the top edge. The same carving draws the board's own border from the layer of playable cells."""
    v = _full_cover(width, height)
    for i in range(height):
        for j in range(width):
            if covered(j, height - 1 - i):
                continue
            for (dj, di), corner in (((0, 0), 1), ((1, 0), 2), ((0, 1), 3), ((1, 1), 4)):
                v[(j + dj, i + di)] = _carved(v[(j + dj, i + di)], corner)
    return v


def border_problems(width, height, covered):
    """Vertices whose tile would draw a different outline than the cells around it (empty when truthful)."""
    v = carve(width, height, covered)
    out = []
    for (j, i), code in sorted(v.items()):
        want = set()
        # The four cells around vertex (j, i): rows counted from the top, so row t is c = height - 1 - t.
        for quad, (r, t) in (("TL", (j - 1, i - 1)), ("TR", (j, i - 1)), ("BL", (j - 1, i)), ("BR", (j, i))):
            if 0 <= r < width and 0 <= t < height and covered(r, height - 1 - t):
                want.add(quad)
        got = tile_quadrants(code)
        if got != want:
            out.append("vertex (%d, %d) code %d draws %s, the cells need %s"
                       % (j, i, code, sorted(got) or "nothing", sorted(want) or "nothing"))
    return out


# ---- refill -----------------------------------------------------------------------------------------------------

class FillGrid:
    """The refill's view of a board: codes, what blocks a cell, and which cells hold a piece."""

    def __init__(self, width, height, code, blocked, fixed, entrances, exits):
        self.w, self.h = width, height
        self.code = code            # {(r, c): board code}
        self.blocked = blocked      # cells filled by an obstacle
        self.fixed = fixed          # cells whose piece never falls (a cage or bubble blocker over it)
        self.entrances = entrances  # {(r, c): portal id}
        self.exits = exits          # {portal id: (r, c)}
        self.exit_cells = set(exits.values())
        self.box = set(fixed)       # cells holding a piece

    def inside(self, r, c):
        return 0 <= r < self.w and 0 <= c < self.h

    def no_box(self, r, c):
        return self.inside(r, c) and self.code[(r, c)] == 0 and (r, c) not in self.blocked and (r, c) not in self.box

    def obstacle_like(self, r, c):
        return self.inside(r, c) and (self.code[(r, c)] != 0 or (r, c) in self.blocked or (r, c) in self.fixed)

    def closed_above(self, r, c):
        if not 0 <= r < self.w:
            return False
        for y in range(max(c, 0), self.h):
            code = self.code[(r, y)]
            if code == -2:
                return False
            if code == -3 or (r, y) in self.blocked or (r, y) in self.fixed:
                return True
        return False

    def refillable(self, r, c):
        return self.code[(r, c)] == 0 and (r, c) not in self.blocked and (r, c) not in self.fixed

    def move(self, to, frm):
        self.box.discard(frm)
        self.box.add(to)

    def fill_cell(self, r, c):
        if (r, c) not in self.box:
            top = c == self.h - 1 and (r, c) not in self.exit_cells
            spawner = c + 1 < self.h and self.code[(r, c + 1)] == -2
            if top or spawner:
                self.box.add((r, c))
            else:
                return False
        if (r, c) in self.entrances:
            x, y = self.exits[self.entrances[(r, c)]]
            if self.no_box(x, y):
                self.move((x, y), (r, c))
                return True
            return False
        k = c - 1
        while k >= 0 and self.code[(r, k)] == -1:
            k -= 1
        if k < 0:
            return False
        if self.no_box(r, k):
            self.move((r, k), (r, c))
            return True
        if k != c - 1:
            return False
        for side in (r - 1, r + 1):
            if not 0 <= side < self.w or not self.closed_above(side, c):
                continue
            if not self.no_box(side, c) and not self.obstacle_like(side, c):
                continue
            if not self.no_box(side, c - 1):
                continue
            self.move((side, c - 1), (r, c))
            return True
        return False

    def refill(self, right_to_left):
        for _ in range(1000):
            moved = False
            for c in range(self.h - 1, -1, -1):
                order = range(self.w - 1, -1, -1) if right_to_left else range(self.w)
                for r in order:
                    if self.refillable(r, c) and self.fill_cell(r, c):
                        moved = True
            if not moved:
                return True
        return False  # portals that keep a piece going round

    def empty_cells(self):
        return sorted(p for p in self.code if self.refillable(*p) and p not in self.box)


def unfillable_cells(width, height, code, blocked, fixed, entrances, exits):
    """Cells that stay empty when the refill fills an empty board, in either scan direction."""
    missing = set()
    for rtl in (False, True):
        g = FillGrid(width, height, code, blocked, fixed, entrances, exits)
        if not g.refill(rtl):
            return None
        missing.update(g.empty_cells())
    return sorted(missing)


# ---- matches --------------------------------------------------------------------------------------------------

UNKNOWN = "?"  # a random piece: its colour is only known once the game builds the board


def match_key(cell):
    """What a cell offers to a line: (type, kind) of a piece that can match, UNKNOWN for a random piece, or None."""
    if cell is None or cell.code != 0 or cell.obstacle or cell.covered_by or cell.bubble or cell.rubber:
        return None
    p = cell.piece
    if p is None:
        return None
    if p == "random":
        return UNKNOWN
    if p["list"] != "objBoxes":
        return None
    if p["kind"] == 0 and 1 <= p["type"] <= 6 and p["level"] == 0:
        return (p["type"], 0)
    if p["kind"] == 1 or (p["kind"] == 0 and p["type"] == 7):
        return (7, 1)
    return None


def is_special(cell):
    p = cell.piece if cell else None
    return isinstance(p, dict) and p["list"] == "objBoxes" and p["kind"] == 0 and p["type"] <= 6 and p["level"] > 0


class Uncertain(Exception):
    """The result depends on the colour of random cells; `cells` lists them."""

    def __init__(self, cells):
        super().__init__(cells)
        self.cells = cells


def _run(keys, start, step, want):
    n, (r, c) = 0, start
    while True:
        r, c = r + step[0], c + step[1]
        k = keys.get((r, c))
        if k == UNKNOWN:
            raise Uncertain([(r, c)])
        if k != want:
            return n
        n += 1


_SQUARES = (((-1, 0), (-1, -1), (0, -1)), ((1, 0), (1, -1), (0, -1)),
            ((-1, 0), (-1, 1), (0, 1)), ((1, 0), (1, 1), (0, 1)))


def _square(keys, at, want):
    unsure = []
    for sq in _SQUARES:
        ks = [keys.get((at[0] + dr, at[1] + dc)) for dr, dc in sq]
        if any(k is not None and k != UNKNOWN and k != want for k in ks) or None in ks:
            continue
        if all(k == want for k in ks):
            return True
        unsure += [(at[0] + dr, at[1] + dc) for (dr, dc), k in zip(sq, ks) if k == UNKNOWN]
    if unsure:
        raise Uncertain(unsure)
    return False


SEED_NAMES = {3: "line", 4: "fly", 5: "rocket", 6: "rocket", 7: "bomb", 8: "colour", 9: "colour", 10: "balloon"}


def match_item(keys, at):
    """The swap detector on one cell: the state the swapped cell gets (3 plain line, 4..10 a seed) or 0 when it
    makes nothing. Raises Uncertain when random cells decide it."""
    want = keys.get(at)
    if want == UNKNOWN:
        raise Uncertain([at])
    if want is None:
        return 0
    h = 1 + _run(keys, at, (-1, 0), want) + _run(keys, at, (1, 0), want)
    v = 1 + _run(keys, at, (0, -1), want) + _run(keys, at, (0, 1), want)
    s = _square(keys, at, want)
    if h < 3 and v < 3 and not s:
        return 0
    if h >= 5:
        return 8
    if v >= 5:
        return 9
    if h >= 3 and v >= 3:
        return 7
    if h == 4:
        return 5
    if v == 4:
        return 6
    if s:
        return 4
    return 10 if want[1] == 1 else 3


def line_cells(keys, at):
    """Cells a match through `at` clears (its lines of three or more and its square), for the tutorial's holes."""
    want = keys.get(at)
    out = {at}
    for axis in (((-1, 0), (1, 0)), ((0, -1), (0, 1))):
        run = [at]
        for step in axis:
            r, c = at
            while keys.get((r + step[0], c + step[1])) == want:
                r, c = r + step[0], c + step[1]
                run.append((r, c))
        if len(run) >= 3:
            out.update(run)
    for sq in _SQUARES:
        cells = [(at[0] + dr, at[1] + dc) for dr, dc in sq]
        if all(keys.get(p) == want for p in cells):
            out.update(cells)
            break
    return out


def fixed_lines(keys):
    """Lines of three and squares already standing among the pre-placed pieces (random cells ignored)."""
    out = []
    for (r, c), k in sorted(keys.items()):
        if k is None or k == UNKNOWN:
            continue
        if keys.get((r + 1, c)) == k and keys.get((r + 2, c)) == k:
            out.append("a row of three at (%d, %d)" % (r, c))
        if keys.get((r, c + 1)) == k and keys.get((r, c + 2)) == k:
            out.append("a column of three at (%d, %d)" % (r, c))
        if keys.get((r + 1, c)) == k and keys.get((r, c + 1)) == k and keys.get((r + 1, c + 1)) == k:
            out.append("a square at (%d, %d)" % (r, c))
    return out


def certain_line(keys, at):
    """Whether the piece at `at` stands in a line of three or a square of pre-placed pieces alone (random cells
    count as different), so it matches whatever colours the game draws."""
    want = keys.get(at)
    if want is None or want == UNKNOWN:
        return False
    def run(step):
        n, (r, c) = 0, at
        while keys.get((r + step[0], c + step[1])) == want:
            r, c = r + step[0], c + step[1]
            n += 1
        return n
    if 1 + run((-1, 0)) + run((1, 0)) >= 3 or 1 + run((0, -1)) + run((0, 1)) >= 3:
        return True
    return any(all(keys.get((at[0] + dr, at[1] + dc)) == want for dr, dc in sq) for sq in _SQUARES)
