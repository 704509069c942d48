"""Text as SVG paths: the game's rasteriser draws no <text>, so words on banners and the logo are
outlines read from DejaVu Sans Bold (the game's own UI font) with a small TrueType reader."""

import os
import struct

FONT_CANDIDATES = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
]


def _find_font():
    for p in FONT_CANDIDATES:
        if os.path.exists(p):
            return p
    raise SystemExit("gen_art: DejaVu Sans Bold not found (install fonts-dejavu-core)")


class Font:
    """Just enough of a TrueType file for outlines and advances of simple and composite glyphs."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        num = struct.unpack(">H", self.data[4:6])[0]
        self.tables = {}
        for i in range(num):
            tag, _, off, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (off, length)
        head = self.tables["head"][0]
        self.units = struct.unpack(">H", self.data[head + 18:head + 20])[0]
        self.loca_long = struct.unpack(">h", self.data[head + 50:head + 52])[0] == 1
        maxp = self.tables["maxp"][0]
        self.num_glyphs = struct.unpack(">H", self.data[maxp + 4:maxp + 6])[0]
        hhea = self.tables["hhea"][0]
        self.ascent, self.descent = struct.unpack(">hh", self.data[hhea + 4:hhea + 8])
        self.num_hmetrics = struct.unpack(">H", self.data[hhea + 34:hhea + 36])[0]
        self._read_cmap()

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        n = struct.unpack(">H", self.data[base + 2:base + 4])[0]
        self.cmap = {}
        for i in range(n):
            pid, eid, off = struct.unpack(">HHI", self.data[base + 4 + 8 * i:base + 12 + 8 * i])
            if pid == 3 and eid == 1:
                sub = base + off
                if struct.unpack(">H", self.data[sub:sub + 2])[0] != 4:
                    continue
                segx2 = struct.unpack(">H", self.data[sub + 6:sub + 8])[0]
                seg = segx2 // 2
                ends = struct.unpack(">%dH" % seg, self.data[sub + 14:sub + 14 + segx2])
                starts_at = sub + 16 + segx2
                starts = struct.unpack(">%dH" % seg, self.data[starts_at:starts_at + segx2])
                deltas = struct.unpack(">%dh" % seg, self.data[starts_at + segx2:starts_at + 2 * segx2])
                ro_at = starts_at + 2 * segx2
                ranges = struct.unpack(">%dH" % seg, self.data[ro_at:ro_at + segx2])
                for s in range(seg):
                    for code in range(starts[s], min(ends[s], 0x2FF) + 1):
                        if ranges[s] == 0:
                            g = (code + deltas[s]) & 0xFFFF
                        else:
                            addr = ro_at + 2 * s + ranges[s] + 2 * (code - starts[s])
                            g = struct.unpack(">H", self.data[addr:addr + 2])[0]
                            if g:
                                g = (g + deltas[s]) & 0xFFFF
                        self.cmap[code] = g
                return
        raise SystemExit("gen_art: font has no Unicode cmap")

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        i = min(glyph, self.num_hmetrics - 1)
        return struct.unpack(">H", self.data[hmtx + 4 * i:hmtx + 4 * i + 2])[0]

    def _glyph_range(self, glyph):
        loca = self.tables["loca"][0]
        if self.loca_long:
            a, b = struct.unpack(">II", self.data[loca + 4 * glyph:loca + 4 * glyph + 8])
        else:
            a, b = struct.unpack(">HH", self.data[loca + 2 * glyph:loca + 2 * glyph + 4])
            a, b = a * 2, b * 2
        glyf = self.tables["glyf"][0]
        return glyf + a, b - a

    def contours(self, glyph):
        """Contours as lists of (x, y, on_curve) in font units, y up."""
        off, length = self._glyph_range(glyph)
        if length == 0:
            return []
        d = self.data
        ncont = struct.unpack(">h", d[off:off + 2])[0]
        if ncont < 0:
            return self._composite(off + 10)
        p = off + 10
        ends = struct.unpack(">%dH" % ncont, d[p:p + 2 * ncont])
        p += 2 * ncont
        ilen = struct.unpack(">H", d[p:p + 2])[0]
        p += 2 + ilen
        npts = ends[-1] + 1
        flags = []
        while len(flags) < npts:
            fl = d[p]
            p += 1
            flags.append(fl)
            if fl & 8:
                rep = d[p]
                p += 1
                flags.extend([fl] * rep)
        xs, ys = [], []
        v = 0
        for fl in flags:
            if fl & 2:
                dv = d[p]
                p += 1
                v += dv if fl & 16 else -dv
            elif not fl & 16:
                v += struct.unpack(">h", d[p:p + 2])[0]
                p += 2
            xs.append(v)
        v = 0
        for fl in flags:
            if fl & 4:
                dv = d[p]
                p += 1
                v += dv if fl & 32 else -dv
            elif not fl & 32:
                v += struct.unpack(">h", d[p:p + 2])[0]
                p += 2
            ys.append(v)
        out, start = [], 0
        for e in ends:
            out.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(start, e + 1)])
            start = e + 1
        return out

    def _composite(self, p):
        d = self.data
        out = []
        while True:
            fl, gi = struct.unpack(">HH", d[p:p + 4])
            p += 4
            if fl & 1:
                dx, dy = struct.unpack(">hh", d[p:p + 4])
                p += 4
            else:
                dx, dy = struct.unpack(">bb", d[p:p + 2])
                p += 2
            sx = sy = 1.0
            if fl & 8:
                sx = sy = struct.unpack(">h", d[p:p + 2])[0] / 16384.0
                p += 2
            elif fl & 0x40:
                sx, sy = [v / 16384.0 for v in struct.unpack(">hh", d[p:p + 4])]
                p += 4
            elif fl & 0x80:
                sx, _, _, sy = [v / 16384.0 for v in struct.unpack(">hhhh", d[p:p + 8])]
                p += 8
            for c in self.contours(gi):
                out.append([(x * sx + dx, y * sy + dy, on) for x, y, on in c])
            if not fl & 0x20:
                break
        return out


_FONT = None


def font():
    global _FONT
    if _FONT is None:
        _FONT = Font(_find_font())
    return _FONT


def _fmt(v):
    s = "%.1f" % v
    if s.endswith(".0"):
        s = s[:-2]
    return "0" if s == "-0" else s


def text_path(text, size, tracking=0.0):
    """SVG path data of `text` with its baseline at y=0 starting at x=0, `size` units per em, and its
    width. Quadratic outlines stay quadratic (Q), so the file stays small."""
    f = font()
    scale = size / f.units
    parts = []
    pen = 0.0
    for ch in text:
        g = f.cmap.get(ord(ch), 0)
        for cont in f.contours(g):
            pts = [(pen + x * scale, -y * scale, on) for x, y, on in cont]
            # Expand implied on-curve points between two off-curve points.
            full = []
            for i, pt in enumerate(pts):
                nxt = pts[(i + 1) % len(pts)]
                full.append(pt)
                if not pt[2] and not nxt[2]:
                    full.append(((pt[0] + nxt[0]) / 2, (pt[1] + nxt[1]) / 2, True))
            start = next(i for i, pt in enumerate(full) if pt[2])
            seq = full[start:] + full[:start]
            cmd = ["M%s %s" % (_fmt(seq[0][0]), _fmt(seq[0][1]))]
            i = 1
            while i <= len(seq):
                pt = seq[i % len(seq)]
                if pt[2]:
                    cmd.append("L%s %s" % (_fmt(pt[0]), _fmt(pt[1])))
                    i += 1
                else:
                    end = seq[(i + 1) % len(seq)]
                    cmd.append("Q%s %s %s %s" % (_fmt(pt[0]), _fmt(pt[1]), _fmt(end[0]), _fmt(end[1])))
                    i += 2
            parts.append("".join(cmd) + "Z")
        pen += f.advance(g) * scale + tracking
    return "".join(parts), pen - tracking


def cap_height(size):
    """Height of a capital above the baseline, for vertical centring."""
    return size * 0.729
