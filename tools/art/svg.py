"""A tiny SVG writer tuned for SDL_image's rasteriser: gradients in percentages with stop colours
in style attributes, numbers printed with fixed precision so every run writes the same bytes."""

import math


def fmt(v):
    """A number as short, stable text (two decimals at most, no '-0')."""
    if isinstance(v, int):
        return str(v)
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(r, g, b):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(v)))) for v in (r, g, b))


def mix(a, b, t):
    """Colour a blended towards b by t (0 = a, 1 = b)."""
    ra, rb = hex_rgb(a), hex_rgb(b)
    return rgb_hex(*[x + (y - x) * t for x, y in zip(ra, rb)])


def lighten(c, t):
    return mix(c, "#FFFFFF", t)


def darken(c, t):
    return mix(c, "#000000", t)


class Svg:
    """One picture: `w` × `h` units, drawn at that natural size unless the game asks for another."""

    def __init__(self, w, h=None):
        self.w = w
        self.h = w if h is None else h
        self.defs = []
        self.body = []
        self.ids = 0

    def _id(self):
        self.ids += 1
        return "g%d" % self.ids

    @staticmethod
    def _stops(stops):
        out = []
        for s in stops:
            off, col = s[0], s[1]
            op = s[2] if len(s) > 2 else 1
            st = "stop-color:%s" % col
            if op != 1:
                st += ";stop-opacity:%s" % fmt(op)
            out.append('<stop offset="%s%%" style="%s"/>' % (fmt(off), st))
        return "".join(out)

    def radial(self, stops, cx=50, cy=50, r=50, fx=None, fy=None):
        """Radial gradient in percent of the shape's box; returns the fill reference."""
        i = self._id()
        focus = ""
        if fx is not None:
            focus = ' fx="%s%%" fy="%s%%"' % (fmt(fx), fmt(fy))
        self.defs.append('<radialGradient id="%s" cx="%s%%" cy="%s%%" r="%s%%"%s>%s</radialGradient>'
                         % (i, fmt(cx), fmt(cy), fmt(r), focus, self._stops(stops)))
        return "url(#%s)" % i

    def linear(self, stops, x1=0, y1=0, x2=0, y2=100):
        """Linear gradient in percent of the shape's box (top to bottom by default)."""
        i = self._id()
        self.defs.append('<linearGradient id="%s" x1="%s%%" y1="%s%%" x2="%s%%" y2="%s%%">%s</linearGradient>'
                         % (i, fmt(x1), fmt(y1), fmt(x2), fmt(y2), self._stops(stops)))
        return "url(#%s)" % i

    def add(self, s):
        self.body.append(s)

    def open_group(self, transform=None, opacity=None):
        a = ""
        if transform:
            a += ' transform="%s"' % transform
        if opacity is not None and opacity != 1:
            a += ' opacity="%s"' % fmt(opacity)
        self.body.append("<g%s>" % a)

    def close_group(self):
        self.body.append("</g>")

    # Shapes. Extra presentation attributes come as keyword arguments (stroke_width -> stroke-width).
    @staticmethod
    def _attrs(kw):
        out = []
        for k in sorted(kw):
            v = kw[k]
            if v is None:
                continue
            out.append('%s="%s"' % (k.replace("_", "-"), fmt(v) if isinstance(v, (int, float)) else v))
        return (" " + " ".join(out)) if out else ""

    def path(self, d, **kw):
        self.add('<path d="%s"%s/>' % (d, self._attrs(kw)))

    def circle(self, cx, cy, r, **kw):
        self.add('<circle cx="%s" cy="%s" r="%s"%s/>' % (fmt(cx), fmt(cy), fmt(r), self._attrs(kw)))

    def ellipse(self, cx, cy, rx, ry, **kw):
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s/>'
                 % (fmt(cx), fmt(cy), fmt(rx), fmt(ry), self._attrs(kw)))

    def rect(self, x, y, w, h, rx=0, **kw):
        r = (' rx="%s"' % fmt(rx)) if rx else ""
        self.add('<rect x="%s" y="%s" width="%s" height="%s"%s%s/>'
                 % (fmt(x), fmt(y), fmt(w), fmt(h), r, self._attrs(kw)))

    def polygon(self, pts, **kw):
        self.add('<polygon points="%s"%s/>' % (" ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts),
                                               self._attrs(kw)))

    def line(self, x1, y1, x2, y2, **kw):
        self.add('<line x1="%s" y1="%s" x2="%s" y2="%s"%s/>' % (fmt(x1), fmt(y1), fmt(x2), fmt(y2),
                                                                self._attrs(kw)))

    def render(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
                % (fmt(self.w), fmt(self.h), fmt(self.w), fmt(self.h)))
        defs = ("<defs>%s</defs>" % "".join(self.defs)) if self.defs else ""
        return head + "\n" + defs + ("\n" if defs else "") + "\n".join(self.body) + "\n</svg>\n"


def pts_path(pts, close=True):
    """Polygon as path data."""
    d = "M" + " L".join("%s %s" % (fmt(x), fmt(y)) for x, y in pts)
    return d + ("Z" if close else "")


def star_points(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rounded_poly_path(pts, radius):
    """Closed polygon with every corner rounded by `radius` (quadratic corners)."""
    n = len(pts)
    out = []
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        v1 = (p0[0] - p1[0], p0[1] - p1[1])
        v2 = (p2[0] - p1[0], p2[1] - p1[1])
        l1, l2 = math.hypot(*v1), math.hypot(*v2)
        r = min(radius, l1 / 2, l2 / 2)
        a = (p1[0] + v1[0] / l1 * r, p1[1] + v1[1] / l1 * r)
        b = (p1[0] + v2[0] / l2 * r, p1[1] + v2[1] / l2 * r)
        out.append((a, p1, b))
    d = "M%s %s" % (fmt(out[0][2][0]), fmt(out[0][2][1]))
    for i in range(1, n + 1):
        a, p, b = out[i % n]
        d += " L%s %s Q%s %s %s %s" % (fmt(a[0]), fmt(a[1]), fmt(p[0]), fmt(p[1]), fmt(b[0]), fmt(b[1]))
    return d + "Z"
