"""Board panels, banners, booster icons, effect particles and the pieces of the first screens."""

import math

import blockers as bl
import glyphs
import pieces
import tiles
from svg import Svg, darken, fmt, lighten, mix, rounded_poly_path, star_points


def word(s, text, cx, baseline, size, fill="#FFFFFF", outline="#7A3D00", ow=None, max_w=None, tracking=0):
    """A centred word as outlined paths (shrunk to fit `max_w`)."""
    d, w = glyphs.text_path(text, size, tracking)
    k = 1.0
    if max_w and w > max_w:
        k = max_w / w
    ow = size * 0.16 if ow is None else ow
    tr = "translate(%s %s) scale(%s)" % (fmt(cx - w * k / 2), fmt(baseline), fmt(k))
    s.path(d, fill=outline, stroke=outline, stroke_width=ow / k, stroke_linejoin="round", transform=tr)
    s.path(d, fill=fill, transform=tr)


# ----- banners -----

def ribbon(s, x, y, w, h, col, line):
    """A ribbon band with folded tails, the base of every banner."""
    tail = h * 0.55
    for sx in (-1, 1):
        ex = x + (w if sx > 0 else 0)
        d = "M%s %s L%s %s L%s %s L%s %s L%s %s Z" % (
            fmt(ex - sx * 10), fmt(y + h * 0.35), fmt(ex + sx * tail), fmt(y + h * 0.35), fmt(ex + sx * (tail - 12)),
            fmt(y + h * 0.35 + h * 0.45), fmt(ex + sx * tail), fmt(y + h * 1.15), fmt(ex - sx * 10), fmt(y + h * 1.15))
        s.path(d, fill=darken(col, 0.18), stroke=line, stroke_width=3, stroke_linejoin="round")
    s.rect(x, y + 5, w, h, rx=h * 0.3, fill="#000000", opacity=0.18)
    s.rect(x, y, w, h, rx=h * 0.3, fill=s.linear([(0, lighten(col, 0.3)), (55, col), (100, darken(col, 0.1))]),
           stroke=line, stroke_width=4)
    s.rect(x + 14, y + 7, w - 28, h * 0.22, rx=h * 0.11, fill="#FFFFFF", opacity=0.35)


def banner(text, col="#FF8A33", line="#8A3A00", w=640, h=150, size=58, sparkles=True):
    s = Svg(w, h)
    bh = h * 0.56
    ribbon(s, w * 0.1, h * 0.2, w * 0.8, bh, col, line)
    word(s, text, w / 2, h * 0.2 + bh / 2 + glyphs.cap_height(size) / 2, size, outline=darken(line, 0.1),
         max_w=w * 0.72)
    if sparkles:
        for x, y, r in ((w * 0.08, h * 0.16, 9), (w * 0.93, h * 0.14, 7), (w * 0.9, h * 0.86, 6), (w * 0.12, h * 0.88, 5)):
            s.path(rounded_poly_path(star_points(x, y, r, r * 0.35, 4, -90), 1), fill="#FFF3A0", stroke="#E0A000",
                   stroke_width=1.5)
    return s


def combo(n):
    texts = {4: ("Good!", "#4CBF56", "#1F6A2A"), 5: ("Great!", "#3C8DEB", "#1B4F9C"),
             6: ("Nice!", "#9C5DE0", "#4A1A8A"), 7: ("Excellent!", "#FF5A7A", "#8E1A3A")}
    t, c, l = texts[n]
    return banner(t, c, l, w=520, h=140, size=60)


# ----- board panels -----

def panel_box(w, h, radius=24, fill="#FFF4DE", frame="#B5835A", shadow=True):
    s = Svg(w, h)
    if shadow:
        s.rect(6, 10, w - 12, h - 12, rx=radius, fill="#2A1A0A", opacity=0.25)
    s.rect(4, 4, w - 8, h - 12, rx=radius, fill=darken(frame, 0.25))
    s.rect(7, 6, w - 14, h - 17, rx=radius - 3, fill=s.linear([(0, lighten(frame, 0.2)), (100, frame)]))
    s.rect(17, 16, w - 34, h - 37, rx=max(4, radius - 10), fill=fill, stroke=darken(frame, 0.15), stroke_width=2)
    s.rect(26, 22, w - 52, 8, rx=4, fill="#FFFFFF", opacity=0.5)
    return s


def target_box():
    """The rounded well a target icon and its count sit in."""
    s = Svg(96)
    s.rect(4, 6, 88, 88, rx=20, fill="#000000", opacity=0.15)
    s.rect(4, 4, 88, 88, rx=20, fill=s.linear([(0, "#F6E4C2"), (100, "#EBD2A6")]), stroke="#B5835A", stroke_width=3)
    s.rect(12, 9, 72, 6, rx=3, fill="#FFFFFF", opacity=0.6)
    return s


def tick():
    """The green tick of a completed target ("gou")."""
    s = Svg(56)
    s.circle(28, 30, 24, fill="#000000", opacity=0.2)
    s.circle(28, 28, 24, fill=s.radial([(0, "#8AE07A"), (100, "#2FA040")]), stroke="#FFFFFF", stroke_width=3.5)
    s.path("M16 29 L25 38 L41 19", fill="none", stroke="#1A5A22", stroke_width=9, stroke_linecap="round",
           stroke_linejoin="round")
    s.path("M16 29 L25 38 L41 19", fill="none", stroke="#FFFFFF", stroke_width=5.5, stroke_linecap="round",
           stroke_linejoin="round")
    return s


def energy_frame():
    """The upright energy bar's frame; the fill grows from the bottom inside it."""
    s = Svg(64, 260)
    s.rect(6, 8, 52, 248, rx=26, fill="#000000", opacity=0.2)
    s.rect(6, 6, 52, 248, rx=26, fill="#7A4A28")
    s.rect(9, 9, 46, 242, rx=23, fill=s.linear([(0, "#C08A5A"), (100, "#A06A3A")], x1=0, y1=0, x2=100, y2=0))
    s.rect(16, 16, 32, 228, rx=16, fill="#3A2418")
    s.rect(19, 20, 6, 200, rx=3, fill="#FFFFFF", opacity=0.12)
    return s


def energy_lock():
    """The energy bar before it opens: the frame greyed, with a padlock."""
    s = Svg(64, 260)
    s.rect(6, 8, 52, 248, rx=26, fill="#000000", opacity=0.2)
    s.rect(6, 6, 52, 248, rx=26, fill="#6A6A74")
    s.rect(9, 9, 46, 242, rx=23, fill=s.linear([(0, "#C8C8D0"), (100, "#A0A0AA")], x1=0, y1=0, x2=100, y2=0))
    s.rect(16, 16, 32, 228, rx=16, fill="#5A5A66")
    s.rect(14, 124, 36, 30, rx=6, fill="#F9C22E", stroke="#8A5A00", stroke_width=3)
    s.path("M20 124 L20 116 Q32 98 44 116 L44 124", fill="none", stroke="#8A5A00", stroke_width=5)
    s.circle(32, 138, 4, fill="#8A5A00")
    return s


def energy_fill():
    s = Svg(32, 228)
    s.rect(0, 0, 32, 228, rx=16, fill=s.linear([(0, "#FFE066"), (50, "#FFB020"), (100, "#FF7A1A")]))
    s.rect(5, 6, 7, 216, rx=3.5, fill="#FFFFFF", opacity=0.45)
    return s


def energy_icon(two=False):
    """The badge at the top of the energy bar: the paper plane it launches (two with the gold pass)."""
    s = Svg(80)
    s.circle(40, 42, 36, fill="#000000", opacity=0.2)
    s.circle(40, 40, 36, fill=s.radial([(0, "#FFF3A0"), (100, "#F5A623")]), stroke="#9A5A00", stroke_width=3.5)
    if two:
        pieces.paper_plane(s, 8, 4, 0.55, trail=False)
        pieces.paper_plane(s, 26, 26, 0.6, trail=False)
    else:
        pieces.paper_plane(s, 10, 12, 0.75, trail=False)
    return s


def moves_bg():
    """The round plate behind the moves-left number."""
    s = Svg(120)
    s.circle(60, 64, 54, fill="#000000", opacity=0.2)
    s.circle(60, 60, 54, fill=s.linear([(0, "#FFB15A"), (100, "#E86A1A")]), stroke="#8A3A00", stroke_width=4)
    s.circle(60, 60, 43, fill=s.radial([(0, "#FFF8EA"), (100, "#F6E4C2")]), stroke="#C2702A", stroke_width=2.5)
    s.ellipse(60, 30, 26, 7, fill="#FFFFFF", opacity=0.5)
    return s


def tool_slot(locked=False):
    """A booster slot of the bar; the locked look is greyed with a padlock."""
    s = Svg(104)
    col, line = ("#9AC8F0", "#2A5E9A") if not locked else ("#B8B8C0", "#5A5A66")
    s.rect(6, 10, 92, 90, rx=24, fill="#000000", opacity=0.2)
    s.rect(6, 6, 92, 90, rx=24, fill=s.linear([(0, lighten(col, 0.35)), (100, col)]), stroke=line, stroke_width=4)
    s.rect(16, 12, 72, 10, rx=5, fill="#FFFFFF", opacity=0.5)
    if locked:
        s.rect(34, 46, 36, 30, rx=6, fill="#F9C22E", stroke="#8A5A00", stroke_width=3)
        s.path("M40 46 L40 38 Q52 22 64 38 L64 46", fill="none", stroke="#8A5A00", stroke_width=5)
        s.circle(52, 60, 4, fill="#8A5A00")
    return s


def count_badge(plus=False):
    """The small badge on a booster slot: the count (the game writes it) or a green plus to buy."""
    s = Svg(44)
    col, line = ("#45B649", "#1F6A22") if plus else ("#E8453C", "#8E1A12")
    s.circle(22, 23, 19, fill="#000000", opacity=0.2)
    s.circle(22, 22, 19, fill=s.radial([(0, lighten(col, 0.4)), (100, col)]), stroke="#FFFFFF", stroke_width=3)
    if plus:
        s.path("M22 12 L22 32 M12 22 L32 22", stroke="#FFFFFF", stroke_width=6, stroke_linecap="round")
    return s


def add_step(n):
    """The +5 (paid revive) and +3 (video revive) moves badge."""
    s = Svg(120, 80)
    s.rect(6, 10, 108, 66, rx=33, fill="#000000", opacity=0.2)
    s.rect(6, 6, 108, 66, rx=33, fill=s.linear([(0, "#8AE07A"), (100, "#2FA040")]), stroke="#1A5A22", stroke_width=4)
    s.rect(20, 12, 80, 10, rx=5, fill="#FFFFFF", opacity=0.45)
    word(s, "+%d" % n, 60, 39 + glyphs.cap_height(40) / 2, 40, outline="#1A5A22")
    return s


# ----- booster icons -----

def hammer(s, ox=0, oy=0, k=1.0):
    s.open_group("translate(%s %s) scale(%s) rotate(-35 40 40)" % (fmt(ox), fmt(oy), fmt(k)))
    s.rect(36, 30, 9, 46, rx=4, fill=s.linear([(0, "#D9A066"), (100, "#A8693A")], x1=0, y1=0, x2=100, y2=0),
           stroke="#5A3418", stroke_width=3)
    s.rect(14, 10, 52, 24, rx=6, fill=s.linear([(0, "#D8DCE6"), (100, "#8A90A0")]), stroke="#3A3E4A", stroke_width=3)
    s.rect(10, 13, 8, 18, rx=3, fill="#6A7080", stroke="#3A3E4A", stroke_width=2.5)
    s.rect(62, 13, 8, 18, rx=3, fill="#6A7080", stroke="#3A3E4A", stroke_width=2.5)
    s.rect(20, 14, 40, 5, rx=2.5, fill="#FFFFFF", opacity=0.6)
    s.close_group()


def tool_icon(kind):
    s = Svg(80)
    if kind == "hammer":
        hammer(s)
    elif kind == "cross":
        s.circle(40, 40, 30, fill="#FFF3A0", opacity=0.5)
        for tr in ("", "rotate(90 40 40)"):
            s.path("M6 40 L22 30 L22 36 L58 36 L58 30 L74 40 L58 50 L58 44 L22 44 L22 50 Z", fill="#FF8A33",
                   stroke="#8A3A00", stroke_width=3, stroke_linejoin="round", transform=tr or None)
        s.circle(40, 40, 9, fill="#FFE066", stroke="#8A3A00", stroke_width=3)
    elif kind == "bomb":
        b = pieces.special_bomb()
        s.body.extend(b.body)
        s.defs.extend(b.defs)
        s.ids = b.ids
    elif kind == "windmill":
        cols = ["#E8453C", "#F9C22E", "#4CBF56", "#3C8DEB"]
        s.rect(37, 40, 6, 36, rx=3, fill="#C08A50", stroke="#6B3D1C", stroke_width=2)
        for i, c in enumerate(cols):
            s.path("M40 38 L40 8 Q58 12 54 30 Z", fill=c, stroke=darken(c, 0.4), stroke_width=2.5, stroke_linejoin="round",
                   transform="rotate(%d 40 38)" % (i * 90))
        s.circle(40, 38, 5, fill="#FFFFFF", stroke="#5A3418", stroke_width=2.5)
    elif kind == "video":
        s.rect(6, 16, 68, 48, rx=12, fill="#000000", opacity=0.2, transform="translate(0 3)")
        s.rect(6, 16, 68, 48, rx=12, fill=s.linear([(0, "#FF8A8A"), (100, "#E8453C")]), stroke="#8E1A12",
               stroke_width=3.5)
        s.path("M32 28 L52 40 L32 52 Z", fill="#FFFFFF", stroke="#8E1A12", stroke_width=2, stroke_linejoin="round")
        s.open_group("translate(58 14) scale(0.32) translate(-40 -40)")
        pieces.paper_plane(s, trail=False)
        s.close_group()
    elif kind == "bring_bomb":
        b = pieces.special_bomb()
        s.body.extend(b.body)
        s.defs.extend(b.defs)
        s.ids = b.ids
        _plus(s)
    elif kind == "bring_rocket":
        s.open_group("translate(-6 -6) scale(0.8)")
        pieces._rocket(s)
        s.close_group()
        s.open_group("translate(18 18) scale(0.8) rotate(-90 40 40)")
        pieces._rocket(s)
        s.close_group()
        _plus(s)
    elif kind == "bring_color":
        b = pieces.special_color()
        s.body.extend(b.body)
        s.defs.extend(b.defs)
        s.ids = b.ids
        _plus(s)
    return s


def _plus(s):
    s.circle(64, 64, 12, fill="#45B649", stroke="#FFFFFF", stroke_width=2.5)
    s.path("M64 57 L64 71 M57 64 L71 64", stroke="#FFFFFF", stroke_width=4, stroke_linecap="round")


# ----- target icons -----

def coin(size=80):
    s = Svg(size)
    k = size / 80.0
    s.open_group("scale(%s)" % fmt(k)) if k != 1 else None
    s.circle(40, 43, 32, fill="#000000", opacity=0.2)
    s.circle(40, 40, 32, fill="#C98A00")
    s.circle(40, 38, 31, fill=s.radial([(0, "#FFF3A0"), (60, "#FFCC33"), (100, "#E8A000")], cx=40, cy=30, r=70))
    s.circle(40, 38, 22, fill="none", stroke="#C98A00", stroke_width=3)
    s.path(rounded_poly_path(star_points(40, 39, 13, 6, 5), 1.5), fill="#FFE066", stroke="#C98A00", stroke_width=2)
    s.ellipse(30, 22, 9, 4, fill="#FFFFFF", opacity=0.7, transform="rotate(-30 30 22)")
    if k != 1:
        s.close_group()
    return s


def _into(dst, src, transform=None):
    """Copies another picture's drawing into dst (gradient ids renumbered)."""
    prefix = "t%d" % dst.ids
    dst.ids += 1
    body = "\n".join(src.body).replace('id="g', 'id="%s' % prefix).replace("url(#g", "url(#%s" % prefix)
    defs = [d.replace('id="g', 'id="%s' % prefix) for d in src.defs]
    dst.defs.extend(defs)
    if transform:
        dst.add('<g transform="%s">' % transform)
    dst.add(body)
    if transform:
        dst.add("</g>")


def target_icon(code):
    """Icons of the 24 target codes; most reuse the board's own picture of the thing collected."""
    src = {
        0: lambda: coin(),
        7: bl.bottle, 8: lambda: bl.carton(1), 9: lambda: bl.floor_tile(1), 11: bl.balloon, 12: bl.diamond_item,
        13: bl.duck, 14: lambda: bl.cake_piece(1), 15: lambda: bl.jelly(1), 16: bl.bread_item, 17: lambda: bl.lamp(1),
        18: bl.bubble_coat, 19: lambda: bl.stone(3, grassy=True), 21: lambda: bl.cloth_piece(4),
        22: lambda: bl.jewelry(2), 23: lambda: bl.flowerpot(1),
    }
    if 1 <= code <= 6:
        return pieces.piece(code)
    if code == 10:
        s = Svg(80)
        patch = "M10 44 Q8 22 30 16 Q52 8 66 22 Q76 34 70 52 Q62 72 38 70 Q14 68 10 44 Z"
        s.path(patch, fill="#000000", opacity=0.15, transform="translate(0 3)")
        s.path(patch, fill=s.linear([(0, "#9BE38A"), (100, "#4CB04A")]), stroke="#1F7A2A", stroke_width=3.5,
               stroke_linejoin="round")
        for x, y in ((28, 40), (46, 30), (50, 54)):
            s.path("M%d %d Q%d %d %d %d M%d %d Q%d %d %d %d M%d %d Q%d %d %d %d" % (
                x - 4, y + 8, x - 6, y, x - 10, y - 4, x, y + 8, x, y - 2, x + 1, y - 8, x + 4, y + 8, x + 6, y, x + 10,
                y - 3), fill="none", stroke="#1F7A2A", stroke_width=3, stroke_linecap="round")
        s.ellipse(30, 24, 9, 4, fill="#FFFFFF", opacity=0.5, transform="rotate(-20 30 24)")
        return s
    if code == 20:
        s = Svg(80)
        s.path("M40 8 C48 24 66 38 66 52 C66 66 54 74 40 74 C26 74 14 66 14 52 C14 38 32 24 40 8 Z",
               fill=s.radial([(0, "#8A7C9C"), (100, "#3A3048")], cx=38, cy=35, r=70), stroke="#1E1828", stroke_width=3.5)
        s.ellipse(31, 47, 5, 10, fill="#FFFFFF", opacity=0.45, transform="rotate(20 31 47)")
        return s
    if code == 18:
        s = Svg(80)
        s.circle(40, 40, 36, fill=s.radial([(0, "#EAF7FF"), (100, "#8CCBF5")], cx=40, cy=35, r=65), stroke="#3C7FC0",
                 stroke_width=3)
        _into(s, bl.bubble_coat())
        return s
    return src[code]()


# ----- effect particles (white ones are tinted by the game with the piece colour) -----

def fx(kind):
    if kind == "dot":
        s = Svg(32)
        s.circle(16, 16, 15, fill=s.radial([(0, "#FFFFFF", 1), (45, "#FFFFFF", 0.8), (100, "#FFFFFF", 0)]))
    elif kind == "star":
        s = Svg(40)
        s.path(rounded_poly_path(star_points(20, 21, 18, 8, 5), 2.5), fill="#FFFFFF")
    elif kind == "spark":
        s = Svg(40)
        s.path(rounded_poly_path(star_points(20, 20, 19, 4, 4, -90), 1.5), fill="#FFFFFF")
        s.circle(20, 20, 6, fill=s.radial([(0, "#FFFFFF"), (100, "#FFFFFF", 0)]))
    elif kind == "ring":
        s = Svg(80)
        s.circle(40, 40, 34, fill="none", stroke="#FFFFFF", stroke_width=6)
        s.circle(40, 40, 34, fill="none", stroke="#FFFFFF", stroke_width=12, opacity=0.3)
    elif kind == "glow":
        s = Svg(80)
        s.circle(40, 40, 39, fill=s.radial([(0, "#FFFFFF", 0.95), (40, "#FFFFFF", 0.5), (100, "#FFFFFF", 0)]))
    elif kind == "beam":
        # The row sweep: a bright streak the game stretches along the row.
        s = Svg(160, 40)
        s.rect(0, 8, 160, 24, rx=12, fill=s.linear([(0, "#FFFFFF", 0), (30, "#FFF3A0", 0.8), (50, "#FFFFFF", 1),
                                                     (70, "#FFF3A0", 0.8), (100, "#FFFFFF", 0)], x1=0, y1=0, x2=100,
                                                    y2=0))
        s.rect(10, 17, 140, 6, rx=3, fill="#FFFFFF")
    elif kind == "shard":
        s = Svg(24)
        s.path("M4 14 L12 3 L21 9 L15 21 Z", fill="#FFFFFF", stroke="#CCCCCC", stroke_width=1.2,
               stroke_linejoin="round")
    elif kind == "tick":
        return tick()
    elif kind == "coin":
        return coin(48)
    elif kind == "select":
        # The ring that marks a fly piece's target cell.
        s = Svg(80)
        s.circle(40, 40, 33, fill="none", stroke="#FFE066", stroke_width=5, stroke_dasharray="14 7")
        s.circle(40, 40, 27, fill="none", stroke="#FFFFFF", stroke_width=2, opacity=0.8)
    elif kind == "smoke":
        s = Svg(48)
        for x, y, r in ((18, 26, 13), (30, 22, 12), (26, 32, 11)):
            s.circle(x, y, r, fill="#FFFFFF", opacity=0.8)
    elif kind == "leaf":
        s = Svg(32)
        s.path("M4 28 C3 14 12 4 28 4 C29 19 19 29 4 28 Z", fill="#6BD66F", stroke="#1F7A2A", stroke_width=2)
    elif kind == "drop":
        s = Svg(32)
        s.path("M16 2 C20 10 27 16 27 21 C27 27 22 30 16 30 C10 30 5 27 5 21 C5 16 12 10 16 2 Z", fill="#FFFFFF")
    elif kind == "plane":
        s = Svg(80)
        pieces.paper_plane(s, trail=False)
    elif kind == "windmill":
        return tool_icon("windmill")
    elif kind == "hammer":
        return tool_icon("hammer")
    else:
        raise KeyError(kind)
    return s


def festival_badge():
    """The festival badge over a piece: a little bear face in the lower-right corner of the cell."""
    s = Svg(80)
    cx, cy = 60, 60
    s.circle(cx, cy + 2, 16, fill="#000000", opacity=0.2)
    for ex in (-11, 11):
        s.circle(cx + ex, cy - 11, 6.5, fill="#B5723A", stroke="#5A3010", stroke_width=2.5)
        s.circle(cx + ex, cy - 11, 3, fill="#F2C08A")
    s.circle(cx, cy, 15, fill=s.radial([(0, "#D9965A"), (100, "#A8652E")], cx=45, cy=35, r=70), stroke="#5A3010",
             stroke_width=2.5)
    s.ellipse(cx, cy + 5, 7.5, 5.5, fill="#F6D6AE")
    s.ellipse(cx, cy + 3, 2.8, 2, fill="#3A1A08")
    s.circle(cx - 5.5, cy - 3, 2, fill="#3A1A08")
    s.circle(cx + 5.5, cy - 3, 2, fill="#3A1A08")
    s.ellipse(cx - 5, cy - 9, 4, 2, fill="#FFFFFF", opacity=0.45, transform="rotate(-25 %d %d)" % (cx - 5, cy - 9))
    return s
