"""Pictures of the first screens: the title illustration, the logo, popup panels, buttons, currency icons
and the loading bar. Buttons carry no words: the game writes its texts in its own fonts."""

import math

import glyphs
from pieces import draw_shape
from svg import Svg, darken, fmt, lighten, rounded_poly_path, star_points
from ui import coin, word


def title_background():
    """A warm living room in the afternoon: window, sofa, lamp, plants. The middle stays calm for the logo
    and the play button."""
    W, H = 1280, 720
    s = Svg(W, H)
    # Wall with soft wallpaper stripes.
    s.rect(0, 0, W, 520, fill=s.linear([(0, "#FFE2C4"), (100, "#FBC99E")]))
    for x in range(0, W, 80):
        s.rect(x, 0, 40, 520, fill="#FFFFFF", opacity=0.12)
    s.rect(0, 488, W, 32, fill="#E8A878")
    s.rect(0, 484, W, 8, fill="#FFF1E0")
    # Floor boards.
    s.rect(0, 520, W, 200, fill=s.linear([(0, "#C98A5A"), (100, "#A86A3E")]))
    for i, y in enumerate((560, 610, 670)):
        s.line(0, y, W, y, stroke="#8A5430", stroke_width=3, opacity=0.5)
        for x in range((i * 130) % 260, W, 260):
            s.line(x, y - (50 if i else 40), x, y, stroke="#8A5430", stroke_width=3, opacity=0.4)
    # Rug.
    s.ellipse(640, 640, 430, 62, fill="#000000", opacity=0.12)
    s.ellipse(640, 632, 420, 58, fill="#7FB8D8")
    s.ellipse(640, 632, 380, 46, fill="none", stroke="#FFFFFF", stroke_width=6, stroke_dasharray="18 12", opacity=0.7)
    s.ellipse(640, 632, 300, 30, fill="#9ACBE6")
    # Window with sky.
    wx, wy, ww, wh = 120, 70, 300, 300
    s.rect(wx - 16, wy - 16, ww + 32, wh + 32, rx=18, fill="#FFFFFF")
    s.rect(wx, wy, ww, wh, rx=8, fill=s.linear([(0, "#7FC8F8"), (100, "#CDEBFF")]))
    s.circle(wx + 220, wy + 80, 42, fill="#FFE680")
    s.circle(wx + 220, wy + 80, 56, fill="#FFF3A0", opacity=0.35)
    for cx, cy, k in ((wx + 80, wy + 110, 1.0), (wx + 200, wy + 200, 0.8)):
        for dx, dy, r in ((0, 0, 26), (28, -12, 30), (58, 0, 24), (28, 8, 26)):
            s.circle(cx + dx * k, cy + dy * k, r * k, fill="#FFFFFF")
    s.rect(wx + 30, wy + 240, ww - 60, 60, fill="#8ED07A")
    s.circle(wx + 70, wy + 250, 40, fill="#6CC45E")
    s.circle(wx + 240, wy + 255, 34, fill="#5AB84E")
    s.rect(wx + ww / 2 - 6, wy, 12, wh, fill="#FFFFFF")
    s.rect(wx, wy + wh / 2 - 6, ww, 12, fill="#FFFFFF")
    s.rect(wx - 30, wy + wh + 10, ww + 60, 20, rx=8, fill="#FFFFFF")
    # Curtains.
    for sx, x0 in ((1, wx - 60), (-1, wx + ww + 60)):
        d = "M%d %d Q%d %d %d %d Q%d %d %d %d Q%d %d %d %d Z" % (
            x0, wy - 40, x0 + sx * 70, wy - 40, x0 + sx * 80, wy - 30, x0 + sx * 40, wy + 160, x0 + sx * 90, wy + 380,
            x0 + sx * 30, wy + 400, x0, wy + 400)
        s.path(d, fill="#F08A7A", stroke="#C25A4A", stroke_width=4)
    s.rect(wx - 90, wy - 52, ww + 180, 16, rx=8, fill="#A86A3E")
    # Picture frames on the right wall.
    for x, y, w, h, c in ((890, 90, 150, 110, "#9ACBE6"), (1064, 120, 90, 116, "#F9C22E")):
        s.rect(x, y, w, h, rx=8, fill="#FFFFFF", stroke="#A86A3E", stroke_width=8)
        s.rect(x + 16, y + 16, w - 32, h - 32, rx=4, fill=c)
    s.path("M906 184 L940 140 L970 170 L990 150 L1024 184 Z", fill="#4CBF56")
    s.open_group("translate(1109 178) scale(0.45) translate(-40 -40)")
    draw_shape(s, 1)
    s.close_group()
    # Sofa.
    sx, sy = 760, 340
    s.ellipse(sx + 220, sy + 210, 250, 22, fill="#000000", opacity=0.15)
    s.rect(sx, sy, 440, 130, rx=40, fill="#5FA8A0", stroke="#2E6A62", stroke_width=6)
    s.rect(sx + 20, sy + 90, 400, 80, rx=24, fill="#6FBAB2", stroke="#2E6A62", stroke_width=6)
    for i in range(2):
        s.rect(sx + 36 + i * 190, sy + 24, 178, 82, rx=26, fill="#7CC6BE", stroke="#2E6A62", stroke_width=5)
    s.rect(sx - 30, sy + 60, 70, 130, rx=30, fill="#5FA8A0", stroke="#2E6A62", stroke_width=6)
    s.rect(sx + 400, sy + 60, 70, 130, rx=30, fill="#5FA8A0", stroke="#2E6A62", stroke_width=6)
    for x in (sx + 10, sx + 420):
        s.rect(x, sy + 186, 16, 24, rx=4, fill="#7A4A28")
    # Cushions shaped like the pieces.
    s.open_group("translate(%d %d) scale(1.1) translate(-40 -40)" % (sx + 110, sy + 80))
    draw_shape(s, 2)
    s.close_group()
    s.open_group("translate(%d %d) scale(1.0) translate(-40 -40)" % (sx + 330, sy + 84))
    draw_shape(s, 6)
    s.close_group()
    # Floor lamp.
    s.rect(1216, 200, 8, 320, fill="#7A4A28")
    s.ellipse(1220, 524, 34, 10, fill="#7A4A28")
    s.ellipse(1220, 190, 90, 50, fill="#FFF3C0", opacity=0.3)
    s.path("M1170 200 L1270 200 L1250 130 L1190 130 Z", fill="#FFE9A8", stroke="#C28A2A", stroke_width=5,
           stroke_linejoin="round")
    # Side table with a plant (left).
    s.rect(450, 420, 130, 14, rx=7, fill="#A86A3E")
    s.rect(466, 434, 12, 90, fill="#8A5430")
    s.rect(552, 434, 12, 90, fill="#8A5430")
    s.path("M480 420 L570 420 L560 370 L490 370 Z", fill="#F08A5A", stroke="#A8482A", stroke_width=4)
    for a, l in ((-60, 90), (-95, 110), (-125, 90), (-30, 70), (-150, 70)):
        r = math.radians(a)
        x2, y2 = 525 + l * math.cos(r), 372 + l * math.sin(r)
        s.path("M525 372 Q%s %s %s %s" % (fmt(525 + l * 0.3 * math.cos(r) - 10), fmt(372 + l * 0.7 * math.sin(r)),
                                          fmt(x2), fmt(y2)), fill="none", stroke="#3FA04A", stroke_width=12,
               stroke_linecap="round")
    # A sleepy cat on the rug.
    s.ellipse(380, 600, 70, 34, fill="#F5A65A", stroke="#A85A20", stroke_width=5)
    s.circle(320, 580, 30, fill="#F5A65A", stroke="#A85A20", stroke_width=5)
    s.path("M298 560 L302 536 L318 552 Z M326 552 L342 536 L344 562 Z", fill="#F5A65A", stroke="#A85A20",
           stroke_width=4, stroke_linejoin="round")
    s.path("M306 582 Q312 588 318 582 M326 582 Q332 588 338 582", fill="none", stroke="#5A2A10", stroke_width=3,
           stroke_linecap="round")
    s.path("M446 604 Q480 590 470 566", fill="none", stroke="#F5A65A", stroke_width=16, stroke_linecap="round")
    # Soft shade along the bottom edge keeps the eye in the middle.
    s.rect(0, 600, W, 120, fill=s.linear([(0, "#5A2A10", 0), (100, "#5A2A10", 0.3)]))
    return s


def logo_background():
    """The start-up screen behind the logo and loading bar: a warm glow over soft scattered shapes."""
    W, H = 1280, 720
    s = Svg(W, H)
    s.rect(0, 0, W, H, fill=s.linear([(0, "#FFD9A8"), (100, "#FF9E7A")]))
    s.ellipse(640, 330, 900, 600, fill=s.radial([(0, "#FFF6E0", 0.85), (45, "#FFF6E0", 0.35), (100, "#FFF6E0", 0)]))
    spots = [(90, 110, 1, 0.9, 20), (1180, 90, 2, 0.8, -15), (200, 600, 3, 0.9, 25), (1120, 610, 4, 0.9, 10),
             (420, 70, 5, 0.6, 0), (880, 660, 6, 0.7, 0), (60, 360, 2, 0.6, 0), (1230, 360, 1, 0.6, 0)]
    for x, y, t, k, rot in spots:
        s.open_group("translate(%d %d) rotate(%d) scale(%s) translate(-40 -40)" % (x, y, rot, fmt(k)), opacity=0.55)
        draw_shape(s, t)
        s.close_group()
    return s


def logo():
    """"Swapnest" in chunky letters with a little house roof over the first letters."""
    W, H = 720, 250
    s = Svg(W, H)
    size = 112
    d, w = glyphs.text_path("Swapnest", size, tracking=-2)
    x = (W - w) / 2
    base = 180
    tr = "translate(%s %s)" % (fmt(x), fmt(base))
    # Roof.
    rx = x + 10
    s.rect(rx + 140, 24, 22, 40, rx=4, fill="#B5835A", stroke="#7A2A10", stroke_width=5)
    roof = "M%s 88 L%s 20 L%s 88" % (fmt(rx), fmt(rx + 100), fmt(rx + 200))
    s.path(roof, fill="none", stroke="#7A2A10", stroke_width=26, stroke_linecap="round", stroke_linejoin="round")
    s.path(roof, fill="none", stroke="#E8453C", stroke_width=16, stroke_linecap="round", stroke_linejoin="round")
    s.path(d, fill="#000000", opacity=0.25, stroke="#000000", stroke_width=22, stroke_linejoin="round",
           transform="translate(%s %s)" % (fmt(x), fmt(base + 7)))
    s.path(d, fill="#7A3D00", stroke="#7A3D00", stroke_width=22, stroke_linejoin="round", transform=tr)
    s.path(d, fill="#FFFFFF", stroke="#FFFFFF", stroke_width=9, stroke_linejoin="round", transform=tr)
    s.path(d, fill=s.linear([(0, "#FFE066"), (55, "#FFB020"), (100, "#FF7A1A")]), transform=tr)
    # Little hearts and stars around it.
    for cx, cy, t, k in ((x - 22, 150, 1, 0.4), (x + w + 12, 60, 2, 0.42), (x + w + 20, 214, 3, 0.34)):
        s.open_group("translate(%s %s) scale(%s) translate(-40 -40)" % (fmt(cx), fmt(cy), fmt(k)))
        draw_shape(s, t)
        s.close_group()
    return s


def panel():
    """The popup panel: cream inside a warm wooden frame (the game stretches or places it)."""
    w, h = 640, 480
    s = Svg(w, h)
    s.rect(10, 18, w - 20, h - 24, rx=30, fill="#2A1A0A", opacity=0.3)
    s.rect(6, 6, w - 12, h - 16, rx=30, fill="#7A4A22")
    s.rect(10, 9, w - 20, h - 22, rx=27, fill=s.linear([(0, "#D8A070"), (100, "#B5835A")]))
    for y in range(40, h - 40, 44):
        s.line(16, y, 30, y, stroke="#9A6A40", stroke_width=2, opacity=0.5)
        s.line(w - 30, y + 20, w - 16, y + 20, stroke="#9A6A40", stroke_width=2, opacity=0.5)
    s.rect(30, 28, w - 60, h - 66, rx=20, fill="#FFF4DE", stroke="#9A6A40", stroke_width=3)
    s.rect(44, 36, w - 88, 10, rx=5, fill="#FFFFFF", opacity=0.7)
    return s


def ribbon_title():
    """The ribbon a popup's title sits on."""
    from ui import ribbon
    s = Svg(520, 120)
    ribbon(s, 60, 20, 400, 72, "#E8453C", "#8E1A12")
    return s


def button(col, line, w=260, h=96):
    """A rounded button with a lighter top half; the game writes its label."""
    s = Svg(w, h)
    s.rect(4, 10, w - 8, h - 12, rx=(h - 12) / 2, fill="#000000", opacity=0.2)
    s.rect(4, 4, w - 8, h - 12, rx=(h - 12) / 2, fill=line)
    s.rect(7, 6, w - 14, h - 18, rx=(h - 18) / 2, fill=col)
    s.rect(12, 9, w - 24, (h - 18) / 2, rx=(h - 18) / 4, fill=lighten(col, 0.3))
    s.rect(26, 13, w - 52, 8, rx=4, fill="#FFFFFF", opacity=0.55)
    return s


def close_button():
    s = Svg(80)
    s.circle(40, 44, 34, fill="#000000", opacity=0.2)
    s.circle(40, 40, 34, fill="#8E1A12")
    s.circle(40, 39, 30, fill=s.radial([(0, "#FF8A7A"), (100, "#E8453C")], cx=40, cy=30, r=70))
    s.ellipse(40, 24, 18, 7, fill="#FFFFFF", opacity=0.4)
    s.path("M28 27 L52 51 M52 27 L28 51", stroke="#8E1A12", stroke_width=12, stroke_linecap="round")
    s.path("M28 27 L52 51 M52 27 L28 51", stroke="#FFFFFF", stroke_width=7.5, stroke_linecap="round")
    return s


def settings_button():
    s = Svg(80)
    s.circle(40, 44, 34, fill="#000000", opacity=0.2)
    s.circle(40, 40, 34, fill="#2A5E9A")
    s.circle(40, 39, 30, fill=s.radial([(0, "#9AD0FF"), (100, "#3C8DEB")], cx=40, cy=30, r=70))
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5)
        r = 21 if i % 2 == 0 else 15
        teeth.append((40 + r * math.cos(a), 40 + r * math.sin(a)))
    s.path(rounded_poly_path(teeth, 2.5), fill="#FFFFFF", stroke="#1B4F9C", stroke_width=3)
    s.circle(40, 40, 7, fill="#3C8DEB", stroke="#1B4F9C", stroke_width=3)
    return s


def diamond_icon():
    s = Svg(64)
    pts = [(18, 12), (46, 12), (58, 26), (32, 56), (6, 26)]
    s.path(rounded_poly_path(pts, 2), fill="#000000", opacity=0.2, transform="translate(0 3)")
    s.path(rounded_poly_path(pts, 2), fill="#3CC8F0", stroke="#0E5A90", stroke_width=3, stroke_linejoin="round")
    s.polygon([(18, 12), (46, 12), (40, 26), (24, 26)], fill="#BFF0FF")
    s.polygon([(6, 26), (24, 26), (32, 56)], fill="#2AA8E0")
    s.polygon([(40, 26), (58, 26), (32, 56)], fill="#1E8CC8")
    s.polygon([(24, 26), (40, 26), (32, 56)], fill="#6FDCFF")
    s.path(rounded_poly_path(pts, 2), fill="none", stroke="#0E5A90", stroke_width=3, stroke_linejoin="round")
    return s


def heart_icon():
    s = Svg(64)
    s.open_group("scale(0.8)")
    draw_shape(s, 1)
    s.close_group()
    return s


def loading_frame():
    s = Svg(640, 56)
    s.rect(4, 8, 632, 44, rx=22, fill="#000000", opacity=0.2)
    s.rect(4, 4, 632, 44, rx=22, fill="#7A4A22")
    s.rect(8, 7, 624, 38, rx=19, fill="#4A2A14")
    s.rect(14, 12, 612, 28, rx=14, fill="#2A1A0E")
    return s


def loading_fill():
    s = Svg(612, 28)
    s.rect(0, 0, 612, 28, rx=14, fill=s.linear([(0, "#8AE07A"), (100, "#2FA040")]))
    s.rect(10, 4, 592, 7, rx=3.5, fill="#FFFFFF", opacity=0.5)
    return s


def game_background():
    """Behind the board: a calm mint wall with a faint pattern of the piece shapes, a wooden floor and a plant
    in each lower corner. The middle is left plain, the board covers it; the contrast stays low so the pieces
    are what the eye finds."""
    W, H = 1280, 720
    s = Svg(W, H)
    s.rect(0, 0, W, H, fill=s.linear([(0, "#CDEEE6"), (100, "#9AD6CB")]))
    for x in range(0, W, 64):
        s.rect(x, 0, 32, 610, fill="#FFFFFF", opacity=0.10)
    # Faint piece silhouettes as a wallpaper print, in a staggered grid.
    for row, y in enumerate(range(40, 600, 110)):
        for col, x in enumerate(range(50 + (row % 2) * 80, W, 160)):
            t = 1 + (row * 3 + col) % 6
            s.open_group("translate(%d %d) scale(0.32) translate(-40 -40)" % (x, y), opacity=0.16)
            draw_shape(s, t, fill="#FFFFFF", outline="#FFFFFF")
            s.close_group()
    # Light pooling in the middle where the board sits.
    s.ellipse(640, 340, 620, 380, fill=s.radial([(0, "#FFFBEA", 0.7), (60, "#FFFBEA", 0.25), (100, "#FFFBEA", 0)]))
    # Skirting board and floor.
    s.rect(0, 604, W, 14, fill="#FFF6E6")
    s.rect(0, 612, W, 12, fill="#D79A6A")
    s.rect(0, 624, W, 96, fill=s.linear([(0, "#C98A5A"), (100, "#A86A3E")]))
    for i, y in enumerate((656, 690)):
        s.line(0, y, W, y, stroke="#8A5430", stroke_width=3, opacity=0.45)
        for x in range((i * 110) % 220, W, 220):
            s.line(x, y - 32, x, y, stroke="#8A5430", stroke_width=3, opacity=0.35)
    # A potted plant in each lower corner.
    for px, flip in ((90, 1), (1190, -1)):
        s.ellipse(px, 700, 70, 12, fill="#000000", opacity=0.15)
        s.path("M%d 700 L%d 700 L%d 630 L%d 630 Z" % (px - 40, px + 40, px + 50, px - 50), fill="#F08A5A",
               stroke="#A8482A", stroke_width=4, stroke_linejoin="round")
        s.rect(px - 56, 618, 112, 18, rx=6, fill="#F29A6A", stroke="#A8482A", stroke_width=4)
        for a, l in ((-60, 120), (-90, 150), (-120, 120), (-35, 90), (-145, 90), (-75, 170)):
            r = math.radians(a)
            x2, y2 = px + flip * l * math.cos(r), 620 + l * math.sin(r)
            s.path("M%d 620 Q%s %s %s %s" % (px, fmt(px + flip * (l * 0.3 * math.cos(r) - 12)),
                                             fmt(620 + l * 0.7 * math.sin(r)), fmt(x2), fmt(y2)),
                   fill="none", stroke="#2E8A3E", stroke_width=15, stroke_linecap="round")
            s.path("M%d 620 Q%s %s %s %s" % (px, fmt(px + flip * (l * 0.3 * math.cos(r) - 12)),
                                             fmt(620 + l * 0.7 * math.sin(r)), fmt(x2), fmt(y2)),
                   fill="none", stroke="#4CBF56", stroke_width=9, stroke_linecap="round")
    return s
