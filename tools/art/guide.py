"""Pictures of the tutorial overlay: the pointing hand and the glowing frame around a highlighted part of the
screen. The dark layer, its holes and the texts are drawn by the game."""

from svg import Svg

OUTLINE = "#5A3A20"


def hand():
    """A white glove pointing up; the fingertip sits a quarter from the top, where the overlay aims it."""
    s = Svg(100, 120)
    s.open_group("translate(3 5)", opacity=0.25)
    _glove(s, "#000000", "#000000")
    s.close_group()
    _glove(s, s.linear([(0, "#FFFFFF"), (100, "#E8E2DA")]), OUTLINE)
    # Cuff.
    s.rect(30, 104, 52, 14, rx=6, fill="#45B649", stroke="#1F6A22", stroke_width=3.5)
    # Shine on the finger and the palm.
    s.rect(40, 34, 4, 22, rx=2, fill="#FFFFFF", opacity=0.9)
    return s


def _glove(s, fill, line):
    # Index finger up, three folded fingers, thumb on the left, the palm below.
    s.rect(36, 26, 17, 50, rx=8.5, fill=fill, stroke=line, stroke_width=4)
    for x in (52, 63, 73):
        s.rect(x, 56, 14, 26, rx=7, fill=fill, stroke=line, stroke_width=4)
    s.path("M34 70 Q18 62 16 74 Q16 84 34 94 Z", fill=fill, stroke=line, stroke_width=4, stroke_linejoin="round")
    s.rect(30, 68, 56, 42, rx=16, fill=fill, stroke=line, stroke_width=4)
    # The folded fingers' tips show over the palm.
    for x in (54, 65):
        s.line(x + 10, 70, x + 10, 80, stroke=line, stroke_width=2.5, stroke_linecap="round", opacity=0.6)


def frame():
    """A warm glowing rounded frame, open in the middle (drawn nine-sliced around any size of hole)."""
    s = Svg(120)
    s.rect(6, 6, 108, 108, rx=30, fill="none", stroke="#FFE680", stroke_width=10, opacity=0.35)
    s.rect(12, 12, 96, 96, rx=24, fill="none", stroke="#FFD23F", stroke_width=6)
    s.rect(12, 12, 96, 96, rx=24, fill="none", stroke="#FFFFFF", stroke_width=2, opacity=0.8)
    return s
