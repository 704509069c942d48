"""The six coloured pieces (each with its own silhouette), their glowing colour-share look and the five
special pieces. Every piece sits on an 80-unit cell and fills about 68 units of it."""

import math

from svg import Svg, darken, fmt, lighten, mix, rounded_poly_path, star_points

# type: (name, fill, outline)
COLOURS = {
    1: ("heart", "#E8453C", "#9E1F1A"),
    2: ("star", "#F9C22E", "#B07A00"),
    3: ("leaf", "#4CBF56", "#1F7A2A"),
    4: ("drop", "#3C8DEB", "#1B4F9C"),
    5: ("gem", "#9C5DE0", "#5A2A99"),
    6: ("flower", "#FF8A33", "#B04E00"),
}


def body_fill(s, base):
    """The soft, lit-from-above fill every piece shares."""
    return s.radial([(0, lighten(base, 0.45)), (55, base), (100, darken(base, 0.1))], cx=38, cy=30, r=70,
                    fx=34, fy=24)


def gloss(s, cx, cy, rx, ry, rot=-25, op=0.85):
    """The white top highlight."""
    g = s.linear([(0, "#FFFFFF", op), (100, "#FFFFFF", 0)])
    s.ellipse(cx, cy, rx, ry, fill=g, transform="rotate(%s %s %s)" % (fmt(rot), fmt(cx), fmt(cy)))


def shadow(s, d, op=0.18):
    s.path(d, fill="#5A3A1A", opacity=op, transform="translate(0 2.5)")


HEART = ("M40 71 C29 63 6 49 6 29 C6 17 15 9 26 9 C33 9 38 13 40 18 C42 13 47 9 54 9 "
         "C65 9 74 17 74 29 C74 49 51 63 40 71 Z")
STAR = rounded_poly_path(star_points(40, 43, 36, 19), 5.5)
LEAF = "M9 71 C6 40 26 9 71 8 C74 47 46 72 9 71 Z"
DROP = "M40 4 C48 18 67 35 67 50 C67 65 55 75 40 75 C25 75 13 65 13 50 C13 35 32 18 40 4 Z"
GEM_OUT = [(40, 5), (67, 22), (67, 57), (40, 75), (13, 57), (13, 22)]
GEM_IN = [(40, 19), (54, 29), (54, 50), (40, 61), (26, 50), (26, 29)]


def _petals(cx=40, cy=41, dist=17.5, r=14.5):
    return [(cx + dist * math.cos(math.radians(-90 + 72 * i)), cy + dist * math.sin(math.radians(-90 + 72 * i)), r)
            for i in range(5)]


def draw_shape(s, t, fill=None, outline=None, glow=False):
    """Draws colour `t`'s silhouette; `fill`/`outline` override its colours (colour cartons, icons)."""
    name, base, line = COLOURS[t]
    base = fill or base
    line = outline or line
    if glow:
        base = lighten(base, 0.25)
    sw = 3.5
    if name == "heart":
        shadow(s, HEART)
        s.path(HEART, fill=body_fill(s, base), stroke=line, stroke_width=sw, stroke_linejoin="round")
        gloss(s, 24, 23, 10, 6, -35)
        s.circle(57, 20, 3, fill="#FFFFFF", opacity=0.7)
    elif name == "star":
        shadow(s, STAR)
        s.path(STAR, fill=body_fill(s, base), stroke=line, stroke_width=sw, stroke_linejoin="round")
        gloss(s, 33, 30, 8, 5, -30)
        s.path("M40 26 L44 37 L40 52 L36 37 Z", fill=lighten(base, 0.35), opacity=0.55)
    elif name == "leaf":
        shadow(s, LEAF)
        s.path("M12 68 L5 76", stroke=line, stroke_width=5, stroke_linecap="round")
        s.path(LEAF, fill=body_fill(s, base), stroke=line, stroke_width=sw, stroke_linejoin="round")
        vein = darken(base, 0.25)
        s.path("M13 67 Q36 44 64 15", fill="none", stroke=vein, stroke_width=3, stroke_linecap="round")
        for a, b, c, d in ((27, 53, 25, 38), (37, 43, 37, 27), (47, 33, 50, 20), (33, 48, 48, 52), (44, 37, 58, 40)):
            s.path("M%d %d Q%d %d %d %d" % (a, b, (a + c) / 2 + 2, (b + d) / 2, c, d), fill="none", stroke=vein,
                   stroke_width=2, stroke_linecap="round", opacity=0.8)
        gloss(s, 33, 26, 10, 4.5, -38, 0.7)
    elif name == "drop":
        shadow(s, DROP)
        s.path(DROP, fill=body_fill(s, base), stroke=line, stroke_width=sw, stroke_linejoin="round")
        gloss(s, 30, 47, 6, 11, 20)
        s.circle(31, 63, 2.6, fill="#FFFFFF", opacity=0.7)
    elif name == "gem":
        out = rounded_poly_path(GEM_OUT, 3)
        shadow(s, out)
        s.path(out, fill=darken(base, 0.05), stroke=line, stroke_width=sw, stroke_linejoin="round")
        # Facets: bright towards the top-left light, dark at the bottom.
        shades = [0.5, 0.2, -0.12, -0.2, 0.05, 0.35]
        for i in range(6):
            a, b = GEM_OUT[i], GEM_OUT[(i + 1) % 6]
            c, d = GEM_IN[(i + 1) % 6], GEM_IN[i]
            sh = shades[i]
            col = lighten(base, sh) if sh >= 0 else darken(base, -sh)
            s.polygon([a, b, c, d], fill=col)
        s.polygon(GEM_IN, fill=body_fill(s, base))
        s.path(out, fill="none", stroke=line, stroke_width=sw, stroke_linejoin="round")
        gloss(s, 35, 32, 6, 9, 30, 0.8)
    elif name == "flower":
        petals = _petals()
        for x, y, r in petals:
            s.circle(x, y + 2.5, r, fill="#5A3A1A", opacity=0.18)
        for x, y, r in petals:
            s.circle(x, y, r + sw / 2, fill=line)
        for x, y, r in petals:
            s.circle(x, y, r - sw / 2 + 0.2, fill=body_fill(s, base))
        centre = "#FFE08A" if not glow else "#FFF6D0"
        s.circle(40, 41, 11.5, fill=s.radial([(0, "#FFFBE8"), (100, centre)], cx=40, cy=35, r=65),
                 stroke=darken(base, 0.15), stroke_width=2.5)
        for x, y, r in petals[4:] + petals[:1]:
            gloss(s, x - 3, y - 5, 5, 3, -30, 0.7)


def piece(t):
    s = Svg(80)
    draw_shape(s, t)
    return s


def piece_glow(t):
    """Colour-share look: the same shape lit from inside with a white ring around it."""
    name, base, line = COLOURS[t]
    s = Svg(80)
    s.circle(40, 40, 39.5, fill=s.radial([(0, "#FFFFFF", 1), (60, lighten(base, 0.55), 0.75), (100, base, 0)]))
    s.circle(40, 40, 37, fill="none", stroke="#FFFFFF", stroke_width=3.5)
    s.open_group("translate(40 40) scale(0.84) translate(-40 -40)")
    draw_shape(s, t, outline=lighten(line, 0.1), glow=True)
    s.close_group()
    s.circle(40, 40, 20, fill=s.radial([(0, "#FFFFFF", 0.75), (100, "#FFFFFF", 0)]))
    for x, y, r in ((12, 14, 2.5), (68, 15, 2), (69, 64, 2.5), (11, 63, 1.8)):
        s.circle(x, y, r, fill="#FFFFFF")
    return s


# Specials are colourless: one palette for all of them, so they read as "special" on any board.
ROCKET_RED = "#F0483E"
ROCKET_LINE = "#7A2320"


def _rocket(s):
    """A rocket pointing right, centred on the cell."""
    # Motion stripes trailing behind.
    for y, x0, w, op in ((30, 4, 14, 0.9), (40, 1, 18, 1), (50, 4, 14, 0.9)):
        s.rect(x0, y - 2.5, w, 5, rx=2.5, fill="#FFD24A", opacity=op, stroke="#C98A00", stroke_width=1)
    # Flame.
    s.path("M22 33 Q10 40 22 47 Q18 40 22 33 Z", fill="#FF9A2E", stroke="#C2530A", stroke_width=1.5)
    # Fins.
    fin = "#3C8DEB"
    s.path("M28 27 L22 16 Q32 16 40 27 Z", fill=fin, stroke="#1B4F9C", stroke_width=2.5, stroke_linejoin="round")
    s.path("M28 53 L22 64 Q32 64 40 53 Z", fill=fin, stroke="#1B4F9C", stroke_width=2.5, stroke_linejoin="round")
    # Body.
    body = "M24 31 L52 29 Q68 30 76 40 Q68 50 52 51 L24 49 Q21 40 24 31 Z"
    s.path(body, fill="#5A3A1A", opacity=0.18, transform="translate(0 2.5)")
    s.path(body, fill=s.linear([(0, "#FFFFFF"), (60, "#E9EEF5"), (100, "#B8C4D6")]), stroke="#4A5A75",
           stroke_width=3, stroke_linejoin="round")
    s.path("M60 30.5 Q70 33 76 40 Q70 47 60 49.5 Q63 40 60 30.5 Z", fill=ROCKET_RED, stroke=ROCKET_LINE,
           stroke_width=2, stroke_linejoin="round")
    s.circle(47, 40, 6.5, fill=s.radial([(0, "#BFE6FF"), (100, "#2F7FD8")], cx=40, cy=35, r=60), stroke="#4A5A75",
             stroke_width=2.5)
    s.ellipse(45.5, 38, 2.5, 1.6, fill="#FFFFFF", opacity=0.9)
    s.rect(30, 31.5, 4, 17, rx=1.5, fill=ROCKET_RED, opacity=0.9)
    s.path("M28 34 Q40 32 56 33", fill="none", stroke="#FFFFFF", stroke_width=2.5, stroke_linecap="round", opacity=0.9)


def special_row():
    s = Svg(80)
    _rocket(s)
    return s


def special_col():
    s = Svg(80)
    s.open_group("rotate(-90 40 40)")
    _rocket(s)
    s.close_group()
    return s


def special_bomb():
    s = Svg(80)
    s.circle(38, 48, 26, fill="#2A1A40", opacity=0.2, transform="translate(0 2.5)")
    s.rect(44, 14, 14, 12, rx=3, fill="#6B7288", stroke="#2B3042", stroke_width=2.5,
           transform="rotate(35 51 20)")
    s.circle(38, 48, 26, fill=s.radial([(0, "#7D86A8"), (45, "#3B4163"), (100, "#1E2138")], cx=35, cy=30, r=70),
             stroke="#151729", stroke_width=3)
    s.path("M55 13 Q60 4 68 8", fill="none", stroke="#8A5A2B", stroke_width=3.2, stroke_linecap="round")
    # Lit spark.
    spark = rounded_poly_path(star_points(68, 8, 9, 3.5, 6, -90), 1)
    s.circle(68, 8, 7, fill="#FFE066", opacity=0.55)
    s.path(spark, fill="#FFB020", stroke="#E2561C", stroke_width=1.2)
    s.circle(68, 8, 2.6, fill="#FFFFFF")
    gloss(s, 29, 36, 9, 6, -35, 0.75)
    s.circle(48, 62, 2.5, fill="#FFFFFF", opacity=0.35)
    return s


RAINBOW = ["#E8453C", "#FF8A33", "#F9C22E", "#4CBF56", "#3C8DEB", "#9C5DE0"]


def special_color():
    s = Svg(80)
    cx, cy, R = 40, 40, 31
    s.circle(cx, cy + 2.5, R + 2, fill="#2A1A40", opacity=0.18)
    s.circle(cx, cy, R + 2, fill="#3A2A5A")
    # Swirled wedges: each edge bends, so the ball looks like it spins.
    for i, col in enumerate(RAINBOW):
        a0 = math.radians(i * 60 - 90)
        a1 = math.radians(i * 60 - 30)
        p0 = (cx + R * math.cos(a0), cy + R * math.sin(a0))
        p1 = (cx + R * math.cos(a1), cy + R * math.sin(a1))
        m0 = (cx + R * 0.6 * math.cos(a0 - 0.7), cy + R * 0.6 * math.sin(a0 - 0.7))
        m1 = (cx + R * 0.6 * math.cos(a1 - 0.7), cy + R * 0.6 * math.sin(a1 - 0.7))
        d = "M%s %s Q%s %s %s %s A%s %s 0 0 1 %s %s Q%s %s %s %s Z" % (
            fmt(cx), fmt(cy), fmt(m0[0]), fmt(m0[1]), fmt(p0[0]), fmt(p0[1]), fmt(R), fmt(R), fmt(p1[0]), fmt(p1[1]),
            fmt(m1[0]), fmt(m1[1]), fmt(cx), fmt(cy))
        s.path(d, fill=col)
    s.circle(cx, cy, R, fill=s.radial([(0, "#FFFFFF", 0.0), (70, "#FFFFFF", 0.0), (100, "#1A1030", 0.25)]))
    s.circle(cx, cy, 9, fill=s.radial([(0, "#FFFFFF"), (100, "#FFF2B0")]), stroke="#FFFFFF", stroke_width=1.5)
    s.circle(cx, cy, R + 1, fill="none", stroke="#2A1A4A", stroke_width=3)
    gloss(s, 30, 24, 12, 6, -30, 0.8)
    for x, y, r in ((10, 14, 2.2), (70, 66, 2.2), (71, 14, 1.6)):
        s.circle(x, y, r, fill="#FFFFFF", stroke="#F9C22E", stroke_width=1)
    return s


def paper_plane(s, ox=0, oy=0, scale=1.0, trail=True):
    s.open_group("translate(%s %s) scale(%s)" % (fmt(ox), fmt(oy), fmt(scale)))
    if trail:
        for i, (x, y) in enumerate(((12, 62), (20, 57), (28, 52))):
            s.circle(x, y, 2.2 + i * 0.6, fill="#8FD3FF", opacity=0.5 + i * 0.15)
    s.path("M8 40 L72 12 L44 70 L36 48 Z", fill="#2A4A7A", opacity=0.18, transform="translate(0 3)")
    s.path("M8 40 L72 12 L36 48 Z", fill=s.linear([(0, "#FFFFFF"), (100, "#DDEBFF")]), stroke="#2E5E9E",
           stroke_width=3, stroke_linejoin="round")
    s.path("M36 48 L72 12 L44 70 Z", fill=s.linear([(0, "#B8D6FF"), (100, "#7FAEF0")]), stroke="#2E5E9E",
           stroke_width=3, stroke_linejoin="round")
    s.path("M36 48 L40 62 L44 70", fill="none", stroke="#2E5E9E", stroke_width=2.5, stroke_linejoin="round")
    s.path("M36 48 L72 12", stroke="#5B8BD0", stroke_width=1.6)
    s.close_group()


def special_fly():
    s = Svg(80)
    paper_plane(s)
    return s
