"""Piece-sized blockers, coats, cell blockers and the 2×2 blockers. Layered blockers show their layers
as bands, straps, cracks or opacity for the first three levels and carry a small number badge from
level 4 on, so every level a level file can hold has its own picture."""

import math

import glyphs
from pieces import COLOURS, draw_shape, gloss, paper_plane
from svg import Svg, darken, fmt, lighten, mix, rounded_poly_path, star_points

INK = "#3B2414"  # the warm dark brown of outlines on neutral objects


def digit_path(s, text, cx, cy, size, fill="#FFFFFF", outline=INK, ow=None):
    """Centred digits (or any short word) as outlined paths."""
    d, w = glyphs.text_path(text, size)
    x = cx - w / 2
    y = cy + glyphs.cap_height(size) / 2
    ow = size * 0.18 if ow is None else ow
    tr = "translate(%s %s)" % (fmt(x), fmt(y))
    s.path(d, fill=outline, stroke=outline, stroke_width=ow, stroke_linejoin="round", transform=tr)
    s.path(d, fill=fill, transform=tr)


def level_badge(s, level, cx=64, cy=64):
    """The small count badge of layers 4 and up."""
    if level < 4:
        return
    s.circle(cx, cy + 1.5, 11, fill="#000000", opacity=0.2)
    s.circle(cx, cy, 11, fill=s.radial([(0, "#FF7A6E"), (100, "#D42F25")], cx=40, cy=30, r=70), stroke="#FFFFFF",
             stroke_width=2.5)
    digit_path(s, str(level), cx, cy, 15, ow=2.4, outline="#8E1A12")


def band(level):
    """How many bands a layered blocker draws: levels above 3 look like 3 plus the badge."""
    return max(1, min(3, level))


# ----- pieces that fall like pieces -----

def bottle():
    s = Svg(80)
    glass = "#8FE0C8"
    line = "#1F7A6A"
    body = "M31 22 L49 22 L49 30 Q62 36 62 50 L62 66 Q62 74 54 74 L26 74 Q18 74 18 66 L18 50 Q18 36 31 30 Z"
    s.path(body, fill="#000000", opacity=0.15, transform="translate(0 2.5)")
    s.path(body, fill=s.linear([(0, lighten(glass, 0.5), 0.95), (100, glass, 0.95)], x1=0, y1=0, x2=100, y2=0),
           stroke=line, stroke_width=3, stroke_linejoin="round")
    s.path("M20 56 L60 56 L60 66 Q60 72 54 72 L26 72 Q20 72 20 66 Z", fill="#3FB89A", opacity=0.55)
    s.rect(29, 8, 22, 16, rx=4, fill=s.linear([(0, "#E2A66A"), (100, "#A8693A")]), stroke="#6B3D1C", stroke_width=2.5)
    s.line(33, 12, 33, 21, stroke="#6B3D1C", stroke_width=1.2, opacity=0.5)
    s.line(40, 11, 40, 22, stroke="#6B3D1C", stroke_width=1.2, opacity=0.5)
    s.line(47, 12, 47, 21, stroke="#6B3D1C", stroke_width=1.2, opacity=0.5)
    s.path("M26 44 Q25 58 27 66", fill="none", stroke="#FFFFFF", stroke_width=4, stroke_linecap="round", opacity=0.8)
    s.circle(50, 46, 2.5, fill="#FFFFFF", opacity=0.8)
    return s


def balloon():
    s = Svg(80)
    col, line = "#FF6FA8", "#B02A64"
    s.path("M40 60 Q34 68 40 74 Q46 79 40 80", fill="none", stroke="#8A5A7A", stroke_width=2)
    s.ellipse(40, 33, 25, 28, fill="#000000", opacity=0.15, transform="translate(0 2.5)")
    s.ellipse(40, 33, 25, 28, fill=s.radial([(0, "#FFD1E3"), (45, col), (100, darken(col, 0.12))], cx=38, cy=30, r=70,
                                            fx=32, fy=22), stroke=line, stroke_width=3)
    s.path("M35 60 L45 60 L42 65 L38 65 Z", fill=col, stroke=line, stroke_width=2.5, stroke_linejoin="round")
    gloss(s, 30, 20, 8, 11, 25, 0.85)
    s.circle(50, 48, 2.5, fill="#FFFFFF", opacity=0.6)
    return s


def jelly(level):
    """A wobbly jelly; each layer is one more tier."""
    s = Svg(80)
    col, line = "#FF7EB6", "#B83B78"
    n = band(level)
    s.ellipse(40, 70, 30, 6, fill="#000000", opacity=0.15)
    s.ellipse(40, 68, 32, 7, fill="#FFFFFF", stroke="#C9B8C0", stroke_width=2)
    tiers = [(68, 28, 18), (50, 23, 14), (36, 17, 11)][:n]
    for i, (y, w, h) in enumerate(tiers):
        top = y - h
        d = ("M%s %s Q%s %s %s %s L%s %s Q%s %s %s %s Q%s %s %s %s Z" % (
            fmt(40 - w), fmt(y), fmt(40 - w - 2), fmt(top), fmt(40 - w * 0.5), fmt(top),
            fmt(40 + w * 0.5), fmt(top), fmt(40 + w + 2), fmt(top), fmt(40 + w), fmt(y),
            fmt(40), fmt(y + 5), fmt(40 - w), fmt(y)))
        c = lighten(col, 0.08 * i)
        s.path(d, fill=s.linear([(0, lighten(c, 0.4), 0.95), (100, c, 0.95)]), stroke=line, stroke_width=2.5,
               stroke_linejoin="round")
        s.path("M%s %s Q%s %s %s %s" % (fmt(40 - w * 0.7), fmt(top + 5), fmt(40 - w * 0.2), fmt(top + 1),
                                        fmt(40 + w * 0.1), fmt(top + 3)),
               fill="none", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.8)
    cy = tiers[-1][0] - tiers[-1][2]
    s.circle(40, cy - 3, 5, fill="#E8453C", stroke="#9E1F1A", stroke_width=1.8)
    s.path("M40 %s Q42 %s 45 %s" % (fmt(cy - 8), fmt(cy - 13), fmt(cy - 14)), fill="none", stroke="#1F7A2A",
           stroke_width=1.8)
    level_badge(s, level)
    return s


def diamond_item():
    """The white-blue brilliant-cut gem that is collected once its rubber is gone."""
    s = Svg(80)
    line = "#2B5F9E"
    outer = [(22, 16), (58, 16), (74, 34), (40, 72), (6, 34)]
    d = rounded_poly_path(outer, 2.5)
    s.path(d, fill="#000000", opacity=0.15, transform="translate(0 2.5)")
    s.path(d, fill="#CFEFFF", stroke=line, stroke_width=3, stroke_linejoin="round")
    facets = [
        ([(22, 16), (34, 16), (28, 34), (6, 34)], "#FFFFFF"),
        ([(34, 16), (46, 16), (52, 34), (28, 34)], "#E6F8FF"),
        ([(46, 16), (58, 16), (74, 34), (52, 34)], "#A8DCF8"),
        ([(6, 34), (28, 34), (40, 72)], "#BDE6FF"),
        ([(28, 34), (52, 34), (40, 72)], "#8CCFF5"),
        ([(52, 34), (74, 34), (40, 72)], "#5FB0E8"),
    ]
    for p, c in facets:
        s.polygon(p, fill=c, stroke="#6FA8D8", stroke_width=1.2, stroke_linejoin="round")
    s.path(d, fill="none", stroke=line, stroke_width=3, stroke_linejoin="round")
    spark = rounded_poly_path(star_points(62, 14, 8, 2.2, 4, -90), 0.8)
    s.path(spark, fill="#FFFFFF", stroke="#8CCFF5", stroke_width=1)
    s.path(rounded_poly_path(star_points(17, 50, 5, 1.5, 4, -90), 0.5), fill="#FFFFFF")
    return s


def grass_bag(level):
    """A sack of grass; more rope ties for more layers."""
    s = Svg(80)
    n = band(level)
    sack = "#D9B07A"
    line = "#7A5128"
    body = "M22 30 Q12 44 14 60 Q16 74 40 74 Q64 74 66 60 Q68 44 58 30 Z"
    s.path(body, fill="#000000", opacity=0.15, transform="translate(0 2.5)")
    # Grass tuft at the opening.
    for i, (x, h) in enumerate(((26, 14), (32, 20), (38, 16), (44, 22), (50, 15), (55, 19))):
        s.path("M%d 32 Q%d %d %d %d Q%d %d %d 32 Z" % (x - 3, x - 4, 32 - h / 2, x + 1, 32 - h, x + 3, 32 - h / 2, x + 4),
               fill=["#4CBF56", "#6BD66F"][i % 2], stroke="#1F7A2A", stroke_width=1.6, stroke_linejoin="round")
    s.path(body, fill=s.radial([(0, lighten(sack, 0.35)), (100, darken(sack, 0.08))], cx=40, cy=35, r=70),
           stroke=line, stroke_width=3, stroke_linejoin="round")
    s.path("M20 31 Q40 38 60 31", fill="none", stroke=line, stroke_width=3, stroke_linecap="round")
    # Stitched patch and the rope ties (one per layer).
    s.rect(44, 52, 12, 11, rx=2, fill="#C0925A", stroke=line, stroke_width=1.5, stroke_dasharray="2 2")
    for i in range(n):
        y = 38 + i * 6
        s.path("M%d %d Q40 %d %d %d" % (17 + i, y, y + 6, 63 - i, y), fill="none", stroke="#B8483A", stroke_width=3.2,
               stroke_linecap="round")
    s.path("M26 46 Q24 56 27 64", fill="none", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.5)
    level_badge(s, level)
    return s


def time_bomb(t):
    """An alarm-clock bomb in the colour that counts it down; the game puts its number on the face."""
    name, base, line = COLOURS[t]
    s = Svg(80)
    s.circle(40, 44, 30, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    for x in (19, 61):
        s.circle(x, 17, 9, fill=s.radial([(0, lighten(base, 0.5)), (100, base)]), stroke=line, stroke_width=2.5)
    s.path("M18 70 L13 76 M62 70 L67 76", stroke=line, stroke_width=4, stroke_linecap="round")
    s.circle(40, 44, 30, fill=s.radial([(0, lighten(base, 0.45)), (60, base), (100, darken(base, 0.12))], cx=38, cy=30,
                                       r=70), stroke=line, stroke_width=3)
    s.circle(40, 45, 21, fill=s.radial([(0, "#4A4F6A"), (100, "#23263A")], cx=40, cy=35, r=70), stroke=darken(line, 0.2),
             stroke_width=2)
    for i in range(12):
        a = math.radians(i * 30)
        s.circle(40 + 18 * math.cos(a), 45 + 18 * math.sin(a), 1.1, fill="#FFFFFF", opacity=0.6)
    # The colour's own shape as a little emblem on top, so colour-blind players see which colour counts.
    s.open_group("translate(40 11) scale(0.22) translate(-40 -40)")
    draw_shape(s, t)
    s.close_group()
    gloss(s, 25, 27, 7, 4, -40, 0.7)
    return s


def number(n):
    s = Svg(48)
    digit_path(s, str(n), 24, 24, 36, fill="#FFFFFF", outline="#2A1A3A", ow=6)
    return s


def duck():
    s = Svg(80)
    col, line = "#FFD43B", "#B07A00"
    s.ellipse(40, 70, 28, 5, fill="#000000", opacity=0.15)
    body = "M12 48 Q12 70 40 70 Q66 70 70 50 Q72 40 64 40 Q58 46 50 44 Q44 42 36 44 Q14 40 12 48 Z"
    s.path(body, fill=s.radial([(0, "#FFF3B0"), (60, col), (100, darken(col, 0.08))], cx=40, cy=30, r=70), stroke=line,
           stroke_width=3, stroke_linejoin="round")
    s.circle(34, 28, 16, fill=s.radial([(0, "#FFF3B0"), (60, col), (100, darken(col, 0.05))], cx=40, cy=30, r=70),
             stroke=line, stroke_width=3)
    s.path("M46 30 Q58 26 62 32 Q56 38 46 36 Z", fill="#FF8A33", stroke="#B04E00", stroke_width=2.2,
           stroke_linejoin="round")
    s.circle(38, 24, 3.6, fill="#2A1A10")
    s.circle(39.2, 22.8, 1.2, fill="#FFFFFF")
    s.path("M26 52 Q36 60 48 52", fill="none", stroke=line, stroke_width=2.5, stroke_linecap="round", opacity=0.7)
    s.ellipse(26, 33, 4, 2.5, fill="#FF9FB0", opacity=0.7)
    gloss(s, 27, 19, 6, 3.5, -30, 0.8)
    return s


CRACKS = [
    "M40 14 L36 26 L42 32 L37 44",
    "M18 40 L28 42 L32 52",
    "M62 30 L54 38 L58 48 L50 56",
    "M30 64 L36 58 L44 62",
]


def stone(level, grassy=False):
    """A rock; the fewer layers left, the more cracks it shows. The grass stone wears a moss cap."""
    s = Svg(80)
    col, line = ("#A7A9B4", "#4E505E")
    body = rounded_poly_path([(14, 30), (30, 12), (54, 12), (70, 30), (70, 58), (54, 72), (26, 72), (10, 56)], 9)
    s.path(body, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    s.path(body, fill=s.radial([(0, "#D8DAE2"), (60, col), (100, "#7E808E")], cx=36, cy=28, r=75), stroke=line,
           stroke_width=3, stroke_linejoin="round")
    s.path("M22 30 Q30 20 42 18", fill="none", stroke="#FFFFFF", stroke_width=3.5, stroke_linecap="round", opacity=0.6)
    s.circle(52, 56, 3, fill="#8A8C9A")
    s.circle(26, 50, 2, fill="#8A8C9A")
    n = max(0, 3 - min(level, 3))  # level 3+: whole; 2: one crack set; 1: badly cracked
    for d in CRACKS[:n * 2]:
        s.path(d, fill="none", stroke="#3E404C", stroke_width=2.4, stroke_linejoin="round", stroke_linecap="round")
    if grassy:
        moss = "M12 34 Q14 18 30 13 L54 13 Q68 18 70 34 Q64 30 58 36 Q52 28 46 34 Q40 27 34 34 Q26 28 22 36 Q18 31 12 34 Z"
        s.path(moss, fill=s.linear([(0, "#7EDB6E"), (100, "#3FA04A")]), stroke="#1F7A2A", stroke_width=2.5,
               stroke_linejoin="round")
        for x in (24, 40, 56):
            s.path("M%d 15 L%d 7 L%d 14" % (x - 3, x, x + 3), fill="#6BD66F", stroke="#1F7A2A", stroke_width=1.5,
                   stroke_linejoin="round")
        s.circle(48, 22, 3, fill="#FFFFFF", stroke="#F9C22E", stroke_width=1.5)
    level_badge(s, level)
    return s


def jam(level):
    """A jar of dark plum jam (it spills oil); each layer is one more band of cloth on the lid."""
    s = Svg(80)
    n = band(level)
    glass_line = "#4A3A5A"
    jar = "M18 28 L62 28 Q68 34 68 44 L68 64 Q68 74 58 74 L22 74 Q12 74 12 64 L12 44 Q12 34 18 28 Z"
    s.path(jar, fill="#000000", opacity=0.15, transform="translate(0 2.5)")
    s.path(jar, fill=s.linear([(0, "#8E5AA8"), (100, "#4E2A66")]), stroke=glass_line, stroke_width=3,
           stroke_linejoin="round")
    s.rect(22, 46, 36, 16, rx=3, fill="#FFF4DE", stroke="#B5835A", stroke_width=1.8)
    s.path("M30 54 Q34 48 38 54 Q42 48 46 54 Q50 48 52 54", fill="none", stroke="#9C5DE0", stroke_width=2.2)
    s.path("M20 40 Q19 54 21 66", fill="none", stroke="#FFFFFF", stroke_width=3.5, stroke_linecap="round", opacity=0.5)
    # Lid cloth: layers as bands.
    s.path("M12 20 Q40 10 68 20 L66 30 Q40 24 14 30 Z", fill="#E8453C", stroke="#9E1F1A", stroke_width=2.5,
           stroke_linejoin="round")
    for i in range(n):
        y = 22 + i * 3 - (n - 1) * 1.5
        s.path("M14 %s Q40 %s 66 %s" % (fmt(y + 3), fmt(y - 4), fmt(y + 3)), fill="none", stroke="#FFFFFF",
               stroke_width=1.8, stroke_dasharray="3 2")
    level_badge(s, level)
    return s


# ----- coats drawn over a piece -----

def ice_coat(level):
    """Ice over a piece: each layer is more opaque and frostier."""
    s = Svg(80)
    op = [0.42, 0.58, 0.72][band(level) - 1]
    s.rect(3, 3, 74, 74, rx=12, fill=s.linear([(0, "#E8FAFF", op), (100, "#8FD3F5", op)], x1=0, y1=0, x2=100,
                                               y2=100), stroke="#FFFFFF", stroke_width=3)
    s.rect(3, 3, 74, 74, rx=12, fill="none", stroke="#5FB0E8", stroke_width=1.5, opacity=0.8)
    s.path("M12 26 L26 12 M12 40 L40 12", stroke="#FFFFFF", stroke_width=4, stroke_linecap="round", opacity=0.85)
    s.path("M56 68 L68 56", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.7)
    if band(level) >= 2:
        for x, y in ((62, 18), (18, 62)):
            s.path("M%d %d L%d %d M%d %d L%d %d M%d %d L%d %d" % (x - 5, y, x + 5, y, x, y - 5, x, y + 5, x - 3.5,
                                                               y - 3.5, x + 3.5, y + 3.5),
                   stroke="#FFFFFF", stroke_width=2, stroke_linecap="round")
    if band(level) >= 3:
        s.path("M8 52 Q20 48 30 56 Q40 62 52 56", fill="none", stroke="#FFFFFF", stroke_width=2.5, opacity=0.7,
               stroke_linecap="round")
    level_badge(s, level)
    return s


def rubber_coat(level):
    """Elastic straps wrapped around a piece: one strap per layer."""
    s = Svg(80)
    col, line = "#E07A5F", "#8A3A22"
    straps = [("rotate(-35 40 40)"), ("rotate(35 40 40)"), ("")][:band(level)]
    for tr in straps:
        s.rect(-4, 33, 88, 14, rx=7, fill=s.linear([(0, lighten(col, 0.3)), (100, col)]), stroke=line, stroke_width=2.5,
               transform=tr or None, opacity=0.95)
        s.rect(2, 36, 76, 3, rx=1.5, fill="#FFFFFF", opacity=0.45, transform=tr or None)
    s.circle(40, 40, 7, fill=darken(col, 0.1), stroke=line, stroke_width=2.5)
    level_badge(s, level)
    return s


def bubble_coat():
    s = Svg(80)
    s.circle(40, 40, 37, fill=s.radial([(0, "#FFFFFF", 0), (70, "#CDEBFF", 0.18), (100, "#9FD8FF", 0.55)]),
             stroke="#FFFFFF", stroke_width=2.5)
    s.circle(40, 40, 37, fill="none", stroke="#C58BFF", stroke_width=1.2, opacity=0.6, stroke_dasharray="30 20")
    gloss(s, 26, 20, 10, 5, -35, 0.9)
    s.circle(58, 60, 3, fill="#FFFFFF", opacity=0.8)
    return s


# ----- cell blockers -----

def cage(level):
    """Bars over a piece; a stronger cage has thicker bars and a lock."""
    s = Svg(80)
    w = 4 if level <= 1 else 6.5
    col, line = "#B8BFCC", "#3F4656"
    s.rect(3, 3, 74, 74, rx=8, fill="none", stroke=line, stroke_width=w + 3.5)
    s.rect(3, 3, 74, 74, rx=8, fill="none", stroke=col, stroke_width=w)
    for x in (22, 40, 58):
        s.line(x, 4, x, 76, stroke=line, stroke_width=w + 3, stroke_linecap="round")
        s.line(x, 4, x, 76, stroke=col, stroke_width=w, stroke_linecap="round")
        s.line(x - w / 4, 6, x - w / 4, 74, stroke="#FFFFFF", stroke_width=1.2, opacity=0.7)
    if level >= 2:
        s.rect(31, 44, 18, 16, rx=3, fill="#F9C22E", stroke="#8A5A00", stroke_width=2.5)
        s.path("M34 44 L34 38 Q40 30 46 38 L46 44", fill="none", stroke="#8A5A00", stroke_width=3)
        s.circle(40, 51, 2.5, fill="#8A5A00")
    level_badge(s, level)
    return s


def paopao(level):
    """Foam bubbles filling a cell; more layers, more bubbles."""
    s = Svg(80)
    sets = [
        [(40, 40, 34)],
        [(30, 44, 26), (52, 30, 22)],
        [(28, 48, 22), (54, 50, 20), (40, 24, 19)],
    ][band(level) - 1]
    s.rect(4, 4, 72, 72, rx=18, fill="#D9F0FF", opacity=0.55)
    for x, y, r in sets:
        s.circle(x, y + 2, r, fill="#2A5A8A", opacity=0.15)
    for x, y, r in sets:
        s.circle(x, y, r, fill=s.radial([(0, "#FFFFFF", 0.9), (65, "#BFE3FF", 0.9), (100, "#7FC0F0", 0.95)], cx=40, cy=35,
                                        r=65), stroke="#3C7FC0", stroke_width=2.5)
        gloss(s, x - r * 0.35, y - r * 0.4, r * 0.35, r * 0.2, -35, 0.95)
    level_badge(s, level)
    return s


def floor_tile(level, spread=False):
    """Sand under the pieces: a beige speckled tile, darker and grainier with more layers."""
    s = Svg(80)
    n = band(level)
    base = ["#F2D9A6", "#E6C487", "#D8AE6C"][n - 1] if not spread else "#F0CF8E"
    s.rect(1, 1, 78, 78, rx=10, fill=s.linear([(0, lighten(base, 0.2)), (100, base)]), stroke=darken(base, 0.25),
           stroke_width=2)
    dots = [(14, 16), (30, 24), (52, 14), (66, 28), (22, 44), (44, 38), (62, 50), (16, 64), (36, 60), (56, 68),
            (70, 70), (8, 34), (48, 54), (28, 10), (68, 8)]
    for i, (x, y) in enumerate(dots[:5 + 5 * n]):
        s.circle(x, y, 1.6 + (i % 3) * 0.5, fill=darken(base, 0.3), opacity=0.6)
    if n >= 2:
        s.path("M8 56 Q24 50 40 56 T72 56", fill="none", stroke=darken(base, 0.18), stroke_width=2, opacity=0.7)
    if n >= 3:
        s.path("M8 24 Q24 18 40 24 T72 24", fill="none", stroke=darken(base, 0.18), stroke_width=2, opacity=0.7)
    if spread:
        s.path("M10 40 Q25 30 40 40 T70 40", fill="none", stroke="#FFFFFF", stroke_width=2, opacity=0.6)
    level_badge(s, level)
    return s


def carton(level, colour=None):
    """A cardboard box with one tape band per layer; a colour carton wears its colour and shape."""
    s = Svg(80)
    if colour:
        name, base, line = COLOURS[colour]
        body, edge = lighten(base, 0.15), line
    else:
        body, edge = "#D9A066", "#7A4A22"
    s.rect(4, 6, 72, 70, rx=8, fill="#000000", opacity=0.18)
    s.rect(4, 4, 72, 70, rx=8, fill=s.linear([(0, lighten(body, 0.25)), (100, darken(body, 0.05))]), stroke=edge,
           stroke_width=3)
    s.path("M6 18 L74 18", stroke=darken(body, 0.2), stroke_width=2)
    s.path("M40 5 L40 18", stroke=darken(body, 0.25), stroke_width=2)
    n = band(level)
    tape = "#F3E2B8" if not colour else "#FFFFFF"
    ys = {1: [44], 2: [34, 54], 3: [28, 44, 60]}[n]
    for y in ys:
        s.rect(5.5, y - 4.5, 69, 9, fill=tape, opacity=0.92)
        s.line(5.5, y - 4.5, 74.5, y - 4.5, stroke=darken(tape, 0.25), stroke_width=1.2)
        s.line(5.5, y + 4.5, 74.5, y + 4.5, stroke=darken(tape, 0.25), stroke_width=1.2)
    if colour:
        s.circle(40, 44, 15, fill="#FFFFFF", opacity=0.9, stroke=edge, stroke_width=2)
        s.open_group("translate(40 44) scale(0.33) translate(-40 -40)")
        draw_shape(s, colour)
        s.close_group()
    else:
        s.path("M14 64 L22 64 M14 68 L28 68", stroke=darken(body, 0.3), stroke_width=1.6, stroke_linecap="round")
    s.path("M10 10 L30 10", stroke="#FFFFFF", stroke_width=2.5, stroke_linecap="round", opacity=0.6)
    level_badge(s, level)
    return s


def lamp(level):
    """A table lamp; more layers, more stripes on the shade."""
    s = Svg(80)
    n = band(level)
    s.ellipse(40, 72, 20, 5, fill="#000000", opacity=0.18)
    s.rect(36, 44, 8, 24, fill="#C08A50", stroke="#6B3D1C", stroke_width=2)
    s.path("M24 72 Q24 64 40 64 Q56 64 56 72 Z", fill="#C08A50", stroke="#6B3D1C", stroke_width=2.5,
           stroke_linejoin="round")
    s.circle(40, 42, 9, fill="#FFF2A8", opacity=0.8)
    shade = "M24 12 L56 12 L68 46 L12 46 Z"
    s.path(rounded_poly_path([(24, 12), (56, 12), (68, 46), (12, 46)], 4),
           fill=s.linear([(0, "#FFE9A8"), (100, "#F5B642")]), stroke="#A8661A", stroke_width=3, stroke_linejoin="round")
    for i in range(n):
        y = 20 + i * 9
        w0 = 24 - (y - 12) * 12 / 34
        s.line(w0 + 1, y, 80 - w0 - 1, y, stroke="#E06A3A", stroke_width=3.5, stroke_linecap="round")
    s.path("M28 16 L22 40", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.6)
    level_badge(s, level)
    return s


def bread_machine():
    s = Svg(80)
    s.rect(6, 30, 68, 44, rx=12, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    for x in (24, 44):
        s.path("M%d 34 L%d 16 Q%d 8 %d 16 L%d 34 Z" % (x, x, x + 6, x + 12, x + 12), fill="#F2C27A", stroke="#8A5A28",
               stroke_width=2.5, stroke_linejoin="round")
        s.path("M%d 32 L%d 18 Q%d 13 %d 18 L%d 32 Z" % (x + 2.5, x + 2.5, x + 6, x + 9.5, x + 9.5), fill="#FFE7B8")
    s.rect(6, 30, 68, 44, rx=12, fill=s.linear([(0, "#FF9EAE"), (100, "#E0607A")]), stroke="#8E2A40", stroke_width=3)
    s.rect(18, 30, 16, 5, rx=2, fill="#3A2030")
    s.rect(46, 30, 16, 5, rx=2, fill="#3A2030")
    s.rect(14, 48, 40, 16, rx=6, fill="#FFF4DE", stroke="#8E2A40", stroke_width=2)
    s.circle(63, 56, 5, fill="#F9C22E", stroke="#8E2A40", stroke_width=2)
    s.path("M12 40 L30 40", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.6)
    return s


def bread_item():
    """The slice of toast a bread machine pays out (target 16)."""
    s = Svg(80)
    d = "M14 70 L14 34 Q6 30 8 20 Q12 8 40 8 Q68 8 72 20 Q74 30 66 34 L66 70 Q66 74 62 74 L18 74 Q14 74 14 70 Z"
    s.path(d, fill="#000000", opacity=0.15, transform="translate(0 2.5)")
    s.path(d, fill="#C9803A", stroke="#7A4A1C", stroke_width=3, stroke_linejoin="round")
    s.path("M20 66 L20 36 Q13 32 15 24 Q18 14 40 14 Q62 14 65 24 Q67 32 60 36 L60 66 Z", fill="#FFE3A8")
    s.ellipse(40, 46, 14, 8, fill="#FFD23F", stroke="#E0A000", stroke_width=2)
    s.path("M32 44 Q36 40 40 42", fill="none", stroke="#FFFFFF", stroke_width=2.5, stroke_linecap="round")
    return s


def toy_box(level):
    """A toy chest with a duck peeking out; one more strap per layer."""
    s = Svg(80)
    n = band(level)
    s.rect(6, 30, 68, 46, rx=8, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    # Peeking duck.
    s.circle(40, 24, 11, fill="#FFD43B", stroke="#B07A00", stroke_width=2.5)
    s.path("M48 25 Q56 23 57 27 Q53 30 48 29 Z", fill="#FF8A33", stroke="#B04E00", stroke_width=1.6)
    s.circle(43, 21, 2, fill="#2A1A10")
    s.rect(6, 30, 68, 46, rx=8, fill=s.linear([(0, "#6FC3F0"), (100, "#2F86C8")]), stroke="#17507E", stroke_width=3)
    s.rect(3, 26, 74, 12, rx=5, fill="#FF8A33", stroke="#B04E00", stroke_width=2.5)
    for i, x in enumerate([[40], [26, 54], [20, 40, 60]][n - 1]):
        s.rect(x - 4, 38, 8, 37, fill="#F9C22E", stroke="#B07A00", stroke_width=1.8)
    s.path(rounded_poly_path(star_points(22 if n == 1 else 40, 57, 7, 3, 5), 1), fill="#FFFFFF", opacity=0.9)
    s.path("M12 44 L12 66", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.5)
    level_badge(s, level)
    return s


def gift_box(level):
    """A wrapped present; more layers, more ribbon."""
    s = Svg(80)
    n = band(level)
    col, line = "#9C5DE0", "#5A2A99"
    s.rect(8, 30, 64, 46, rx=6, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    s.rect(10, 34, 60, 40, rx=5, fill=s.linear([(0, lighten(col, 0.25)), (100, col)]), stroke=line, stroke_width=3)
    s.rect(6, 24, 68, 14, rx=5, fill=lighten(col, 0.1), stroke=line, stroke_width=3)
    rib, rline = "#F9C22E", "#B07A00"
    s.rect(35, 24, 10, 50, fill=rib, stroke=rline, stroke_width=1.8)
    if n >= 2:
        s.rect(10, 50, 60, 9, fill=rib, stroke=rline, stroke_width=1.8)
    if n >= 3:
        for x in (20, 60):
            s.rect(x - 3, 38, 6, 36, fill="#FF8A33", stroke="#B04E00", stroke_width=1.4)
    s.path("M40 24 Q26 6 20 14 Q16 24 40 24 Z", fill=rib, stroke=rline, stroke_width=2.2, stroke_linejoin="round")
    s.path("M40 24 Q54 6 60 14 Q64 24 40 24 Z", fill=rib, stroke=rline, stroke_width=2.2, stroke_linejoin="round")
    s.circle(40, 24, 4.5, fill=darken(rib, 0.05), stroke=rline, stroke_width=2)
    s.path("M14 42 L14 64", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.5)
    level_badge(s, level)
    return s


def ice_machine():
    s = Svg(80)
    s.rect(8, 6, 64, 70, rx=10, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    s.rect(8, 6, 64, 70, rx=10, fill=s.linear([(0, "#F2FBFF"), (100, "#A8D8F0")]), stroke="#2B6A9E", stroke_width=3)
    s.line(10, 30, 70, 30, stroke="#2B6A9E", stroke_width=2.5)
    s.rect(14, 12, 5, 12, rx=2, fill="#2B6A9E")
    s.rect(14, 36, 5, 16, rx=2, fill="#2B6A9E")
    cx, cy = 46, 52
    for a in range(0, 180, 60):
        r = math.radians(a)
        dx, dy = 14 * math.cos(r), 14 * math.sin(r)
        s.line(cx - dx, cy - dy, cx + dx, cy + dy, stroke="#3C8DEB", stroke_width=3.5, stroke_linecap="round")
    s.circle(cx, cy, 3.5, fill="#FFFFFF", stroke="#3C8DEB", stroke_width=2)
    s.circle(46, 18, 6, fill="#8FD3F5", stroke="#2B6A9E", stroke_width=2)
    s.path("M14 60 L14 70", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.7)
    return s


def jewelry(level):
    """A jewellery box; a full one (2 and up) is brimming with gems, at 1 only a pearl is left."""
    s = Svg(80)
    s.rect(6, 34, 68, 40, rx=8, fill="#000000", opacity=0.18, transform="translate(0 2.5)")
    if level >= 2:
        for x, y, c in ((24, 30, "#E8453C"), (40, 26, "#3C8DEB"), (56, 30, "#4CBF56")):
            s.path(rounded_poly_path([(x, y - 9), (x + 8, y), (x, y + 9), (x - 8, y)], 2), fill=c,
                   stroke=darken(c, 0.4), stroke_width=2)
            s.circle(x - 2, y - 3, 1.8, fill="#FFFFFF")
    s.circle(46 if level >= 2 else 40, 34 if level >= 2 else 30, 6, fill=s.radial([(0, "#FFFFFF"), (100, "#E8DCEB")]), stroke="#9A8AA8",
             stroke_width=1.8)
    s.rect(6, 36, 68, 38, rx=8, fill=s.linear([(0, "#E85A8A"), (100, "#A82A5A")]), stroke="#6A1238", stroke_width=3)
    s.path("M6 48 L74 48", stroke="#F9C22E", stroke_width=3.5)
    s.rect(34, 44, 12, 12, rx=3, fill="#F9C22E", stroke="#9A6A00", stroke_width=2)
    s.circle(40, 50, 2, fill="#9A6A00")
    s.path("M12 40 L30 40", stroke="#FFFFFF", stroke_width=2.5, stroke_linecap="round", opacity=0.6)
    if level >= 3:
        s.path(rounded_poly_path(star_points(66, 22, 7, 2, 4, -90), 0.8), fill="#FFFFFF")
    level_badge(s, level)
    return s


def flowerpot(level):
    """A terracotta pot: a sprout at 3 and up, a bud at 2, in bloom at 1 (then it can be picked)."""
    s = Svg(80)
    s.ellipse(40, 74, 22, 4, fill="#000000", opacity=0.18)
    stage = min(level, 3)
    s.path("M40 48 L40 22", stroke="#2F8A3A", stroke_width=3.5, stroke_linecap="round")
    s.path("M40 40 Q28 36 24 28 Q34 26 40 36 Z", fill="#4CBF56", stroke="#1F7A2A", stroke_width=2)
    s.path("M40 34 Q52 30 56 22 Q46 20 40 30 Z", fill="#4CBF56", stroke="#1F7A2A", stroke_width=2)
    if stage == 2:
        s.path("M40 24 Q33 16 40 6 Q47 16 40 24 Z", fill="#FF7EB6", stroke="#B83B78", stroke_width=2.2)
    elif stage == 1:
        for i in range(5):
            a = math.radians(-90 + 72 * i)
            s.circle(40 + 8 * math.cos(a), 16 + 8 * math.sin(a), 7, fill="#FF7EB6", stroke="#B83B78", stroke_width=2)
        s.circle(40, 16, 5, fill="#FFE08A", stroke="#B07A00", stroke_width=1.8)
    pot = "M16 46 L64 46 L58 74 L22 74 Z"
    s.path(rounded_poly_path([(16, 46), (64, 46), (58, 74), (22, 74)], 3), fill=s.linear([(0, "#F08A5A"), (100, "#C2562A")]),
           stroke="#7A2A10", stroke_width=3, stroke_linejoin="round")
    s.rect(12, 42, 56, 10, rx=4, fill="#E8784A", stroke="#7A2A10", stroke_width=2.5)
    s.path("M22 56 L25 70", stroke="#FFFFFF", stroke_width=2.5, stroke_linecap="round", opacity=0.5)
    level_badge(s, level)
    return s


# ----- 2×2 blockers (160 units: the four cells) -----

CAKE_FLAVOURS = [  # (sponge, cream/icing, topping)
    ("#FFE3B0", "#FF8FB1", "#E8453C"),
    ("#8A5A3A", "#5A3420", "#FFFFFF"),
    ("#FFE3B0", "#FFE066", "#FF8A33"),
    ("#FFE3B0", "#9BE3A0", "#4CBF56"),
    ("#FFE3B0", "#A8C8FF", "#3C8DEB"),
    ("#FFE3B0", "#D4B0FF", "#9C5DE0"),
    ("#FFD8A0", "#FFFFFF", "#E8453C"),
    ("#FFE3B0", "#FFB870", "#F9C22E"),
]


def cake_piece(p):
    """One of the eight slices of the big cake (also its flying target icon)."""
    sponge, cream, top = CAKE_FLAVOURS[p - 1]
    s = Svg(80)
    line = "#7A4A28"
    s.path("M10 66 L10 40 L70 28 L70 54 Z", fill="#000000", opacity=0.15, transform="translate(0 3)")
    s.path("M10 40 L70 28 L70 56 L10 70 Z", fill=sponge, stroke=line, stroke_width=2.5, stroke_linejoin="round")
    s.path("M10 52 L70 41 L70 46 L10 57 Z", fill=cream)
    s.path("M10 40 L70 28 L46 18 Q28 24 10 40 Z", fill=cream, stroke=line, stroke_width=2.5, stroke_linejoin="round")
    s.path("M10 40 Q14 48 18 40 Q22 47 26 37 Q30 44 34 35", fill="none", stroke=cream, stroke_width=4,
           stroke_linecap="round")
    s.circle(46, 20, 7, fill=top, stroke=darken(top, 0.35), stroke_width=2)
    s.circle(44, 18, 2, fill="#FFFFFF", opacity=0.8)
    s.path("M46 13 Q48 7 53 6", fill="none", stroke="#1F7A2A", stroke_width=2)
    return s


def cake_plate():
    """The plate under the eight cake slices of a 2×2 cake."""
    s = Svg(160)
    s.ellipse(80, 86, 76, 70, fill="#000000", opacity=0.15)
    s.ellipse(80, 82, 76, 70, fill=s.radial([(0, "#FFFFFF"), (80, "#F4EEF8"), (100, "#D8CCE4")]), stroke="#9A86B0",
              stroke_width=4)
    s.ellipse(80, 82, 60, 54, fill="none", stroke="#E0D4EC", stroke_width=3)
    return s


CLOTH = {1: ("#E8453C", "#9E1F1A"), 2: ("#F9C22E", "#B07A00"), 3: ("#4CBF56", "#1F7A2A"), 4: ("#3C8DEB", "#1B4F9C"),
         5: ("#9C5DE0", "#5A2A99")}


def cloth_piece(k):
    """A folded towel in colour k (part of the 2×2 cloth blocker and its target icon)."""
    col, line = CLOTH[k]
    s = Svg(80)
    s.rect(8, 22, 64, 40, rx=10, fill="#000000", opacity=0.15, transform="translate(0 3)")
    s.rect(8, 22, 64, 40, rx=10, fill=s.linear([(0, lighten(col, 0.35)), (100, col)]), stroke=line, stroke_width=3)
    s.path("M8 38 Q40 46 72 38", fill="none", stroke=darken(col, 0.2), stroke_width=2.5)
    s.rect(14, 52, 52, 5, rx=2, fill="#FFFFFF", opacity=0.55)
    for x in range(18, 64, 8):
        s.line(x, 57, x, 61, stroke="#FFFFFF", stroke_width=1.6, opacity=0.7)
    s.path("M16 28 L40 28", stroke="#FFFFFF", stroke_width=3, stroke_linecap="round", opacity=0.6)
    # The colour's own shape as a small print, so the five towels differ for colour-blind players.
    s.open_group("translate(58 32) scale(0.2) translate(-40 -40)")
    draw_shape(s, k, fill="#FFFFFF", outline=line)
    s.close_group()
    return s


def cloth_base():
    """The laundry basket under the five towels of a 2×2 cloth blocker."""
    s = Svg(160)
    s.rect(8, 40, 144, 112, rx=22, fill="#000000", opacity=0.15, transform="translate(0 3)")
    s.rect(8, 40, 144, 112, rx=22, fill=s.linear([(0, "#E8C48A"), (100, "#B88A4A")]), stroke="#6B4420", stroke_width=4)
    for y in range(58, 150, 16):
        s.line(14, y, 146, y, stroke="#8A5A28", stroke_width=2, opacity=0.6)
    for x in range(28, 150, 22):
        s.line(x, 44, x, 148, stroke="#8A5A28", stroke_width=2, opacity=0.4)
    s.path("M40 40 Q40 14 80 14 Q120 14 120 40", fill="none", stroke="#6B4420", stroke_width=8, stroke_linecap="round")
    s.path("M40 40 Q40 14 80 14 Q120 14 120 40", fill="none", stroke="#C9985A", stroke_width=4, stroke_linecap="round")
    return s


def bubble_machine(stage):
    """The 2×2 bubble machine; its tank fills with bubbles as it charges (1 empty, 2 a third, 3 two thirds)."""
    s = Svg(160)
    s.rect(10, 20, 140, 134, rx=24, fill="#000000", opacity=0.18, transform="translate(0 3)")
    s.rect(10, 20, 140, 134, rx=24, fill=s.linear([(0, "#8FE0C8"), (100, "#2FA88A")]), stroke="#116650", stroke_width=4)
    s.rect(30, 8, 100, 22, rx=10, fill="#F9C22E", stroke="#8A5A00", stroke_width=3.5)
    # Tank window.
    s.rect(32, 40, 96, 72, rx=18, fill="#DFF4FF", stroke="#116650", stroke_width=3.5)
    fill_h = [0, 24, 48][stage - 1]
    if fill_h:
        s.rect(35, 109 - fill_h, 90, fill_h, rx=12, fill="#8FD3FF", opacity=0.8)
    bubbles = [(50, 96, 9), (72, 100, 7), (100, 94, 10), (60, 78, 8), (90, 74, 9), (112, 82, 6)]
    for x, y, r in bubbles[:[0, 3, 6][stage - 1]]:
        s.circle(x, y, r, fill="#FFFFFF", opacity=0.85, stroke="#3C8DEB", stroke_width=2)
        s.circle(x - r * 0.35, y - r * 0.35, r * 0.25, fill="#FFFFFF")
    s.path("M44 48 L44 72", stroke="#FFFFFF", stroke_width=5, stroke_linecap="round", opacity=0.8)
    # Charge lamps.
    for i in range(3):
        on = i < stage - 1
        s.circle(56 + i * 24, 134, 8, fill="#F9C22E" if on else "#2E6A5A", stroke="#0A4A3A", stroke_width=2.5)
    s.path("M20 34 L20 60", stroke="#FFFFFF", stroke_width=4, stroke_linecap="round", opacity=0.5)
    return s


# ----- portals and exits -----

def portal(entrance):
    """Entrance (pieces leave downward): a glowing lip at the bottom of the cell; exit: at the top."""
    s = Svg(80)
    y = 72 if entrance else 8
    col, line = ("#9C5DE0", "#4A1A80") if entrance else ("#3CC8E0", "#0E6A80")
    s.ellipse(40, y, 36, 9, fill=line)
    s.ellipse(40, y, 32, 6.5, fill=s.radial([(0, "#FFFFFF"), (50, lighten(col, 0.3)), (100, col)]))
    s.ellipse(40, y, 36, 9, fill="none", stroke=lighten(col, 0.5), stroke_width=2)
    ay = y - 18 if entrance else y + 8
    d = "M32 %s L48 %s L48 %s L54 %s L40 %s L26 %s L32 %s Z" % (ay, ay, ay + 6, ay + 6, ay + 14, ay + 6, ay + 6)
    s.path(d, fill=col, stroke="#FFFFFF", stroke_width=2, stroke_linejoin="round", opacity=0.9)
    return s


def duck_exit():
    """Where ducks leave the board: drawn under the bottom of the cell."""
    s = Svg(80, 40)
    s.rect(6, 6, 68, 28, rx=14, fill="#000000", opacity=0.2, transform="translate(0 2)")
    s.rect(6, 6, 68, 28, rx=14, fill=s.linear([(0, "#FFE066"), (100, "#F5A623")]), stroke="#9A5A00", stroke_width=3)
    s.path("M28 12 L52 12 L52 18 L58 18 L40 31 L22 18 L28 18 Z", fill="#FFFFFF", stroke="#9A5A00", stroke_width=2,
           stroke_linejoin="round")
    return s
