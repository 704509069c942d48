"""The ground tile sets: the board with its border, and the grass and oil overlays.

A tile is centred on a corner of four cells, so it shows a quarter of each: the quadrants TL, TR, BL, BR.
The ten pictures of a set differ in which quadrants belong to the board (or overlay) and in the checker
shade of each quadrant; the level's tile codes mirror and turn them. What each picture holds follows from
the codes the board uses (the border codes and the overlay carving):
  0 only BL (shade 0)            1 all four (TL, BR shade 1; TR, BL shade 0)
  2 only BL (shade 1)            3 TL and BR (shade 1)           4 TL and BR (shade 0)
  5 all but TL (TR, BL 1; BR 0)  6 all but TL (TR, BL 0; BR 1)   7 BL (0) and BR (1): an edge
  8 nothing                      9 nothing (not used by the codes)
"""

from svg import Svg, fmt

TILE_QUADS = {
    0: {"BL": 0},
    1: {"TL": 1, "TR": 0, "BL": 0, "BR": 1},
    2: {"BL": 1},
    3: {"TL": 1, "BR": 1},
    4: {"TL": 0, "BR": 0},
    5: {"TR": 1, "BL": 1, "BR": 0},
    6: {"TR": 0, "BL": 0, "BR": 1},
    7: {"BL": 0, "BR": 1},
    8: {},
    9: {},
}

# Transform that maps the TL quadrant onto each quadrant (mirroring about the tile's centre lines).
TO_QUAD = {"TL": None, "TR": "translate(80 0) scale(-1 1)", "BL": "translate(0 80) scale(1 -1)",
           "BR": "translate(80 80) scale(-1 -1)"}
H_NEIGHBOUR = {"TL": "TR", "TR": "TL", "BL": "BR", "BR": "BL"}
V_NEIGHBOUR = {"TL": "BL", "BL": "TL", "TR": "BR", "BR": "TR"}
DIAGONAL = {"TL": "BR", "BR": "TL", "TR": "BL", "BL": "TR"}
FAR = -12  # quadrants run past the tile's outer edges, so no rounding ever shows at a seam


def _quad(s, q, quads, grow, radius, colour, opacity=None):
    """Quadrant q as a TL-oriented shape grown by `grow` across the centre lines (negative insets it),
    its centre corner rounded when both neighbours across the centre lines are missing."""
    h_open = H_NEIGHBOUR[q] not in quads
    v_open = V_NEIGHBOUR[q] not in quads
    ex = 40 + (grow if h_open else max(grow, 0))
    ey = 40 + (grow if v_open else max(grow, 0))
    # A quadrant touching its diagonal partner at the centre joins it (fillets), so only a lone corner rounds.
    lone = h_open and v_open and DIAGONAL[q] not in quads
    r = radius if (lone and radius > 0) else 0
    if r:
        d = "M%d %d L%s %d L%s %s A%s %s 0 0 1 %s %s L%d %s Z" % (
            FAR, FAR, fmt(ex), FAR, fmt(ex), fmt(ey - r), fmt(r), fmt(r), fmt(ex - r), fmt(ey), FAR, fmt(ey))
    else:
        d = "M%d %d L%s %d L%s %s L%d %s Z" % (FAR, FAR, fmt(ex), FAR, fmt(ex), fmt(ey), FAR, fmt(ey))
    s.path(d, fill=colour, transform=TO_QUAD[q], opacity=opacity)


def _fillet(s, q, corner, radius, colour, opacity=None):
    """Concave rounding inside the missing quadrant q, at the point (corner, corner) in TL orientation."""
    if radius <= 0:
        return
    p, r = corner, radius
    d = "M%s %s L%s %s L%s %s A%s %s 0 0 1 %s %s Z" % (fmt(p - r), fmt(p), fmt(p), fmt(p), fmt(p), fmt(p - r),
                                                       fmt(r), fmt(r), fmt(p - r), fmt(p))
    s.path(d, fill=colour, transform=TO_QUAD[q], opacity=opacity)


def _concave(quads):
    """Missing quadrants whose two neighbours across the centre lines are both there."""
    return [q for q in ("TL", "TR", "BL", "BR")
            if q not in quads and H_NEIGHBOUR[q] in quads and V_NEIGHBOUR[q] in quads]


def _layer(s, quads, grow, convex, concave, colour_of, opacity=None):
    for q in ("TL", "TR", "BL", "BR"):
        if q in quads:
            _quad(s, q, quads, grow, convex, colour_of(quads[q]), opacity)
    for q in _concave(quads):
        # Both neighbours of a concave corner share a shade (checkers agree diagonally).
        shade = quads[H_NEIGHBOUR[q]]
        _fillet(s, q, 40 - grow, concave - grow, colour_of(shade), opacity)


def _empty():
    s = Svg(80)
    s.rect(0, 0, 1, 1, fill="#000000", opacity=0)
    return s


def ground(index):
    """The cream board with its soft brown border."""
    quads = TILE_QUADS[index]
    if not quads:
        return _empty()
    s = Svg(80)
    t = 9
    _layer(s, quads, t + 3, 12 + t + 3, 16, lambda _: "#8A5A36")
    _layer(s, quads, t, 12 + t, 16, lambda _: "#B5835A")
    _layer(s, quads, 3.5, 12 + 3.5, 16, lambda _: "#D8B48A")
    _layer(s, quads, 0, 12, 16, lambda sh: ("#FFF4DE", "#F6E4C2")[sh])
    return s


def grass(index):
    """Fresh grass over the cells."""
    quads = TILE_QUADS[index]
    if not quads:
        return _empty()
    s = Svg(80)
    _layer(s, quads, -1, 12, 12, lambda _: "#2F8A3A")
    _layer(s, quads, -4, 9, 15, lambda _: "#9BE38A")
    _layer(s, quads, -6, 7, 17, lambda sh: ("#7ED46E", "#6CC45E")[sh])
    for q in ("TL", "TR", "BL", "BR"):
        if quads.get(q) == 0:
            s.path("M18 27 Q17 21 14 18 M21 27 Q21 20 22 15 M24 27 Q25 22 29 19", fill="none", stroke="#A8E890",
                   stroke_width=2, stroke_linecap="round", transform=TO_QUAD[q])
    return s


def oil(index):
    """Glossy dark oil over the cells."""
    quads = TILE_QUADS[index]
    if not quads:
        return _empty()
    s = Svg(80)
    _layer(s, quads, -1, 12, 12, lambda _: "#231C2C")
    _layer(s, quads, -4, 9, 15, lambda _: "#7A6C8C")
    _layer(s, quads, -6, 7, 17, lambda sh: ("#5A4E68", "#4E4360")[sh])
    for q in ("TL", "TR", "BL", "BR"):
        if quads.get(q) == 1:
            s.circle(22, 22, 4, fill="none", stroke="#9A8CB0", stroke_width=1.5, opacity=0.8, transform=TO_QUAD[q])
            s.circle(20.5, 20.5, 1.2, fill="#FFFFFF", opacity=0.7, transform=TO_QUAD[q])
    return s
