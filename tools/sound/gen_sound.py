#!/usr/bin/env python3
"""Writes every sound of the board and the first screens as 16-bit mono WAV under resources/Audios/.

A sound named "swap" is resources/Audios/swap.wav. Effects are 44.1 kHz, the music loop 22.05 kHz. All
effects are brought to one loudness; match sounds climb a pentatonic scale with the combo number.

usage: tools/sound/gen_sound.py [--out RESOURCES_DIR] [--check]
"""

import io
import math
import os
import sys
import wave

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import outfiles  # noqa: E402
from synth import SR, Buf, bell, finish, noise, note, pluck, swell, tone  # noqa: E402

N = note


def mix(dur, *layers):
    """layers: (signal, start seconds, gain)."""
    b = Buf(dur)
    for sig, at, g in layers:
        b.add(sig, at, g)
    return b.x


def chime(f, dur=0.4, decay=0.35, bright=0.8):
    return bell(f, dur, decay=decay, bright=bright)


def arpeggio(notes, step, dur_each=0.5, kind="bell", gain=1.0, seed=1):
    total = step * (len(notes) - 1) + dur_each
    layers = []
    for i, nm in enumerate(notes):
        f = N(nm)
        sig = chime(f, dur_each, 0.3) if kind == "bell" else pluck(f, dur_each, seed=seed + i)
        layers.append((sig, i * step, gain))
    return mix(total, *layers)


def whoosh(dur, f0, f1, seed=1, grow=0.4, decay=None):
    return swell(noise(dur, cutoff=f0, cutoff_end=f1, attack=0.01, decay=decay or dur * 0.6, seed=seed,
                       highpass=200), attack=dur * grow)


def boom(dur=0.6, f0=110, f1=40, seed=3):
    return mix(dur, (tone(f0, dur, sweep=f1, decay=dur * 0.35, attack=0.003), 0, 1.0),
               (noise(dur * 0.6, cutoff=900, cutoff_end=120, decay=0.12, seed=seed), 0, 0.8))


def pop(f0=500, f1=1100, dur=0.12):
    return tone(f0, dur, sweep=f1, attack=0.002, decay=0.04)


MATCH_SCALE = ["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6"]


def match(i):
    f = N(MATCH_SCALE[i - 1])
    return mix(0.45, (chime(f, 0.45, 0.3), 0, 0.9), (pluck(f / 2, 0.35, seed=i, bright=0.3), 0, 0.5),
               (pop(f * 0.5, f * 1.2, 0.08), 0, 0.4))


def praise(notes, sparkle=0):
    x = arpeggio(notes, 0.09, 0.6)
    layers = [(x, 0, 1.0)]
    for k in range(sparkle):
        layers.append((chime(N("C7") * (1 + 0.12 * k), 0.25, 0.12), 0.1 + 0.07 * k, 0.3))
    return mix(0.09 * len(notes) + 0.6, *layers)


def sounds():
    """(name, builder) for every effect, in a stable order."""
    t = []

    def add(name, fn):
        t.append((name, fn))

    # Moves and matches.
    add("swap", lambda: mix(0.22, (whoosh(0.2, 800, 3000, seed=11, grow=0.5), 0, 0.6), (pluck(N("G5"), 0.2, seed=2), 0.05, 0.7)))
    add("m_swap", lambda: mix(0.32, (tone(N("E4"), 0.15, sweep=N("C4"), wave="tri", decay=0.08), 0, 1.0),
                              (tone(N("C4"), 0.18, sweep=N("A3"), wave="tri", decay=0.08), 0.12, 0.9)))
    add("m_drop", lambda: mix(0.09, (tone(220, 0.09, sweep=140, decay=0.025, attack=0.002), 0, 1.0),
                              (noise(0.03, cutoff=3000, decay=0.008, seed=5), 0, 0.3)))
    for i in range(1, 9):
        add("match%d" % i, lambda i=i: match(i))
    # Specials and combinations.
    add("hengshu", lambda: mix(0.5, (whoosh(0.45, 1500, 6000, seed=21, grow=0.15, decay=0.2), 0, 0.9),
                               (tone(N("A5"), 0.35, sweep=N("A6"), decay=0.12), 0, 0.35)))
    add("bomb", lambda: boom())
    add("color_begin", lambda: mix(0.8, (arpeggio(["C5", "E5", "G5", "C6", "E6", "G6"], 0.06, 0.45), 0, 0.9),
                                   (whoosh(0.6, 500, 4000, seed=31, grow=0.6), 0, 0.4)))
    add("color_line", lambda: mix(0.18, (chime(N("E6"), 0.18, 0.08), 0, 0.8), (pop(900, 1800, 0.06), 0, 0.3)))
    add("color_color", lambda: mix(1.2, (arpeggio(["C5", "G5", "C6", "E6", "G6", "C7"], 0.05, 0.9), 0, 0.8),
                                   (swell(tone(N("C4"), 1.1, decay=0.6, harmonics=[(1, 1), (1.5, 0.5), (2, 0.4)]), 0.4), 0, 0.6),
                                   (boom(0.8, 90, 35), 0.3, 0.6)))
    add("col_bomb", lambda: mix(0.8, (boom(0.7), 0, 0.9), (whoosh(0.5, 1500, 6000, seed=41, grow=0.1), 0.1, 0.6)))
    add("col_col", lambda: mix(0.7, (whoosh(0.4, 1500, 6000, seed=42, grow=0.1, decay=0.18), 0, 0.8),
                               (whoosh(0.4, 1200, 5000, seed=43, grow=0.1, decay=0.18), 0.16, 0.8)))
    add("m_super", lambda: mix(1.0, (boom(0.9, 130, 35, seed=7), 0, 1.0), (arpeggio(["C5", "G5", "C6"], 0.05, 0.6), 0.05, 0.4)))
    add("bomb_bomb", lambda: mix(1.0, (boom(0.6, 120, 40, seed=8), 0, 0.9), (boom(0.6, 100, 35, seed=9), 0.25, 1.0)))
    add("combine1", lambda: mix(0.5, (arpeggio(["G5", "C6", "E6"], 0.06, 0.35), 0, 0.9), (whoosh(0.3, 1000, 5000, seed=51), 0, 0.3)))
    add("combine2", lambda: mix(0.4, (chime(N("C6"), 0.3, 0.2), 0, 0.8), (chime(N("G6"), 0.3, 0.2), 0.07, 0.7)))
    add("rookie_fly", lambda: mix(0.55, (whoosh(0.5, 600, 5000, seed=61, grow=0.5), 0, 0.9),
                                  (tone(N("C5"), 0.45, sweep=N("C6"), decay=0.3, wave="tri"), 0, 0.2)))
    add("game_fly_end", lambda: mix(0.25, (pop(400, 900, 0.1), 0, 0.8), (chime(N("A5"), 0.2, 0.1), 0.02, 0.5)))
    add("m_qiqiu", lambda: mix(0.22, (noise(0.1, cutoff=6000, cutoff_end=1500, decay=0.02, seed=71), 0, 1.0),
                               (pop(1200, 500, 0.08), 0, 0.5)))
    add("m_energy", lambda: mix(0.7, (swell(tone(N("C5"), 0.6, sweep=N("C7"), decay=0.5, wave="tri"), 0.5), 0, 0.5),
                                (chime(N("C7"), 0.3, 0.15), 0.45, 0.5)))
    # Blockers.
    add("m_bubble", lambda: mix(0.16, (pop(500, 1400, 0.1), 0, 1.0), (pop(900, 2000, 0.06), 0.05, 0.5)))
    add("m_cage", lambda: mix(0.35, (bell(1400, 0.3, decay=0.15, bright=1.2), 0, 0.8), (bell(1870, 0.25, decay=0.1), 0.04, 0.5)))
    add("m_sand", lambda: noise(0.25, cutoff=5000, cutoff_end=1500, attack=0.01, decay=0.08, seed=81, highpass=600))
    add("m_wood", lambda: mix(0.22, (tone(420, 0.2, sweep=300, decay=0.04, attack=0.001, harmonics=[(1, 1), (2.3, 0.4)]), 0, 1.0),
                              (noise(0.03, cutoff=4000, decay=0.006, seed=82), 0, 0.5)))
    add("m_ice", lambda: mix(0.35, (bell(N("E7"), 0.3, decay=0.12, bright=1.3), 0, 0.6),
                             (noise(0.15, cutoff=8000, cutoff_end=3000, decay=0.03, seed=83, highpass=2000), 0, 0.7)))
    add("m_rubber", lambda: tone(N("A3"), 0.3, decay=0.12, vibrato=0.12, vib_rate=18, wave="tri"))
    add("m_pingzi", lambda: mix(0.35, (bell(N("G6"), 0.33, decay=0.2), 0, 0.8), (bell(N("D7"), 0.25, decay=0.1), 0.03, 0.4)))
    add("m_jelly", lambda: tone(N("E4"), 0.3, sweep=N("A3"), decay=0.12, vibrato=0.08, vib_rate=14))
    add("m_grassbag", lambda: mix(0.3, (noise(0.25, cutoff=2500, decay=0.07, seed=84), 0, 0.8), (tone(150, 0.15, sweep=90, decay=0.05), 0, 0.7)))
    add("m_stone", lambda: mix(0.28, (tone(180, 0.2, sweep=110, decay=0.05, attack=0.001), 0, 1.0),
                               (noise(0.12, cutoff=3000, cutoff_end=800, decay=0.03, seed=85), 0, 0.8)))
    add("grass", lambda: mix(0.35, (noise(0.25, cutoff=3500, decay=0.06, seed=86, highpass=800), 0, 0.5), (chime(N("G6"), 0.3, 0.12), 0.02, 0.5)))
    add("m_timebomb", lambda: mix(0.8, (tone(1800, 0.03, decay=0.01), 0, 0.5), (tone(1800, 0.03, decay=0.01), 0.1, 0.5), (boom(0.65), 0.18, 1.0)))
    add("m_dengpao", lambda: mix(0.3, (bell(N("B6"), 0.25, decay=0.12), 0, 0.7), (pop(700, 300, 0.08), 0, 0.4)))
    add("m_bubble_machine", lambda: mix(0.45, *[(pop(400 + 120 * k, 900 + 200 * k, 0.08), 0.07 * k, 0.8) for k in range(5)]))
    add("m_cake", lambda: mix(0.28, (tone(300, 0.2, sweep=180, decay=0.06), 0, 0.8), (noise(0.12, cutoff=1500, decay=0.04, seed=87), 0, 0.5)))
    add("m_washing", lambda: mix(0.5, (tone(200, 0.08, decay=0.03), 0, 0.5), (bell(N("E6"), 0.45, decay=0.3), 0.06, 0.8)))
    add("m_giftbox", lambda: mix(0.4, (noise(0.2, cutoff=4000, decay=0.05, seed=88, highpass=1000), 0, 0.6), (chime(N("C6"), 0.35, 0.2), 0.05, 0.7)))
    add("m_jerry1", lambda: mix(0.35, (bell(N("A6"), 0.3, decay=0.15), 0, 0.8), (bell(N("E7"), 0.2, decay=0.08), 0.05, 0.4)))
    add("m_jerry2", lambda: arpeggio(["E6", "A6", "E7"], 0.06, 0.3))
    add("m_jumpdown", lambda: mix(0.2, (pop(300, 700, 0.1), 0, 0.8), (chime(N("D6"), 0.15, 0.08), 0.03, 0.4)))
    add("m_ice_machine", lambda: mix(0.55, (arpeggio(["E7", "B6", "G6", "E6"], 0.06, 0.3), 0, 0.7),
                                     (noise(0.4, cutoff=9000, cutoff_end=3000, decay=0.15, seed=89, highpass=3000), 0, 0.4)))
    add("m_duck", lambda: mix(0.3, (tone(N("A5"), 0.12, sweep=N("C6"), wave="tri", decay=0.06), 0, 0.9),
                              (tone(N("C6"), 0.14, sweep=N("G5"), wave="tri", decay=0.07), 0.12, 0.9)))
    add("m_exchange", lambda: mix(0.8, (whoosh(0.7, 500, 3000, seed=91, grow=0.5), 0, 0.8), (arpeggio(["C5", "E5", "G5", "E5", "C5"], 0.1, 0.3, kind="pluck"), 0.05, 0.5)))
    # Targets and moves.
    add("m_collect", lambda: mix(0.22, (pluck(N("E6"), 0.2, seed=101), 0, 0.8), (chime(N("B6"), 0.2, 0.08), 0.02, 0.4)))
    add("game_target_complete", lambda: arpeggio(["C6", "E6", "G6", "C7"], 0.08, 0.5))
    add("m_5left", lambda: mix(0.5, (chime(N("A5"), 0.25, 0.15), 0, 0.8), (chime(N("E5"), 0.3, 0.18), 0.16, 0.8)))
    add("target", lambda: mix(0.5, (whoosh(0.4, 600, 2500, seed=111, grow=0.4), 0, 0.6), (chime(N("G5"), 0.3, 0.2), 0.15, 0.5)))
    add("m_step", lambda: arpeggio(["G5", "B5", "D6"], 0.07, 0.35))
    # Boosters.
    add("m_tool1", lambda: mix(0.45, (tone(300, 0.15, sweep=150, decay=0.04, attack=0.001), 0, 1.0), (boom(0.4, 100, 40), 0.02, 0.6)))
    add("m_tool2", lambda: mix(0.6, (whoosh(0.35, 2000, 6000, seed=121, grow=0.1, decay=0.15), 0, 0.8), (whoosh(0.35, 2000, 6000, seed=122, grow=0.1, decay=0.15), 0.12, 0.8)))
    add("m_tool3", lambda: mix(0.55, (noise(0.35, cutoff=7000, decay=0.2, seed=123, highpass=2500), 0, 0.5), (pop(300, 900, 0.12), 0.3, 0.9)))
    add("m_tool4", lambda: mix(0.9, (whoosh(0.8, 400, 2500, seed=124, grow=0.3), 0, 0.8), (tone(N("C5"), 0.8, decay=0.5, vibrato=0.05, vib_rate=9, wave="tri"), 0, 0.25)))
    # Level end and praise.
    add("m_good", lambda: praise(["C5", "E5", "G5"]))
    add("m_great", lambda: praise(["D5", "F#5", "A5", "D6"], 2))
    add("m_nice", lambda: praise(["E5", "G#5", "B5", "E6"], 3))
    add("m_excellent", lambda: praise(["C5", "E5", "G5", "C6", "E6", "G6"], 5))
    add("ui_win", lambda: mix(1.6, (arpeggio(["C5", "E5", "G5", "C6"], 0.12, 0.7), 0, 0.9),
                              (tone(N("C5"), 1.1, decay=0.6, harmonics=[(1, 1), (1.25, 0.6), (1.5, 0.6), (2, 0.4)]), 0.48, 0.5),
                              (chime(N("C7"), 0.6, 0.3), 0.5, 0.35)))
    add("ui_win_show", lambda: mix(0.7, (chime(N("G5"), 0.5, 0.3), 0, 0.7), (chime(N("C6"), 0.5, 0.3), 0.1, 0.7)))
    add("ui_noStep", lambda: arpeggio(["E5", "C5", "A4", "F4"], 0.14, 0.5, kind="pluck", seed=131))
    add("ui_lose", lambda: arpeggio(["G4", "E4", "C4"], 0.2, 0.6, kind="pluck", seed=132))
    add("ui_streak_reward", lambda: mix(0.9, (arpeggio(["C6", "D6", "E6", "G6", "A6", "C7"], 0.05, 0.4), 0, 0.8),
                                        (whoosh(0.6, 1500, 8000, seed=133, grow=0.5), 0, 0.3)))
    add("ui_prop_show", lambda: mix(0.3, (pop(300, 800, 0.14), 0, 0.9), (chime(N("E6"), 0.2, 0.1), 0.06, 0.4)))
    # Screens.
    add("guide", lambda: mix(0.4, (chime(N("E6"), 0.35, 0.2), 0, 0.7), (chime(N("A6"), 0.3, 0.18), 0.08, 0.5)))
    add("button", lambda: mix(0.09, (pop(600, 1200, 0.06), 0, 1.0), (noise(0.02, cutoff=5000, decay=0.004, seed=141), 0, 0.3)))
    add("button3", lambda: mix(0.1, (pop(700, 350, 0.07), 0, 1.0), (noise(0.02, cutoff=4000, decay=0.004, seed=142), 0, 0.3)))
    add("ui_play", lambda: mix(0.6, (arpeggio(["G5", "C6", "E6"], 0.07, 0.4), 0, 0.8), (whoosh(0.4, 800, 4000, seed=143), 0, 0.4)))
    add("ui_purchase", lambda: mix(0.5, (chime(N("C6"), 0.3, 0.15), 0, 0.6), (chime(N("E6"), 0.3, 0.15), 0.06, 0.6), (chime(N("G6"), 0.4, 0.2), 0.12, 0.6)))
    add("ui_item_fly", lambda: whoosh(0.35, 800, 5000, seed=144, grow=0.5))
    add("ui_win_coin", lambda: mix(0.4, *[(bell(N("A6") * (1 + 0.06 * k), 0.2, decay=0.08), 0.05 * k, 0.6) for k in range(4)]))
    add("ui_booster", lambda: mix(0.5, (chime(N("D6"), 0.4, 0.2), 0, 0.7), (pop(400, 1200, 0.1), 0, 0.4)))
    add("showpack", lambda: mix(0.5, (pop(250, 700, 0.15), 0, 0.8), (chime(N("C6"), 0.35, 0.2), 0.08, 0.6)))
    return t


# ----- the title music: a gentle looping tune -----

MUSIC_SR = 22050
BPM = 92.0
BEAT = 60.0 / BPM
CHORDS = [("C", ["C4", "E4", "G4"]), ("A", ["A3", "C4", "E4"]), ("F", ["F3", "A3", "C4"]), ("G", ["G3", "B3", "D4"])] * 2
MELODY = [  # (beat, note, length in beats), over 8 bars of 4 beats
    (0, "E5", 1), (1, "G5", 1), (2, "C6", 1.5), (3.5, "B5", 0.5),
    (4, "A5", 1), (5, "G5", 1), (6, "E5", 2),
    (8, "F5", 1), (9, "A5", 1), (10, "C6", 1), (11, "A5", 1),
    (12, "G5", 1.5), (13.5, "F5", 0.5), (14, "D5", 2),
    (16, "E5", 1), (17, "G5", 1), (18, "C6", 1), (19, "D6", 1),
    (20, "E6", 1.5), (21.5, "D6", 0.5), (22, "C6", 1), (23, "A5", 1),
    (24, "F5", 1), (25, "A5", 1), (26, "G5", 1), (27, "F5", 1),
    (28, "D5", 1), (29, "B4", 1), (30, "G5", 2),
]


def music():
    bars = len(CHORDS)
    length = bars * 4 * BEAT
    tail = 1.5
    b = Buf(length + tail, MUSIC_SR)
    sr = MUSIC_SR
    for bar, (root, chord) in enumerate(CHORDS):
        t0 = bar * 4 * BEAT
        # Soft pad: the chord held through the bar.
        for nm in chord:
            b.add(tone(N(nm), 4 * BEAT + 0.6, sr=sr, attack=0.25, decay=1.6, harmonics=[(1, 1), (2, 0.2)]), t0, 0.05)
        # Bass on beats 1 and 3.
        bass = N(chord[0]) / 2
        for beat in (0, 2):
            b.add(pluck(bass, 1.2, sr=sr, seed=bar * 4 + beat, bright=0.2, damp=0.995), t0 + beat * BEAT, 0.35)
        # Gentle broken-chord pluck on the off-beats.
        for k, beat in enumerate((0.5, 1.5, 2.5, 3.5)):
            nm = chord[k % 3]
            b.add(pluck(N(nm) * 2, 0.6, sr=sr, seed=100 + bar * 4 + k, bright=0.4, damp=0.993), t0 + beat * BEAT, 0.12)
    for beat, nm, ln in MELODY:
        f = N(nm)
        b.add(bell(f, ln * BEAT + 0.5, sr=sr, decay=0.5, bright=0.5), beat * BEAT, 0.16)
        b.add(tone(f, ln * BEAT + 0.3, sr=sr, attack=0.02, decay=0.5, wave="tri"), beat * BEAT, 0.05)
    # Wrap the ringing tail onto the start so the loop joins without a seam.
    n = int(length * sr)
    x = b.x[:n]
    for i, v in enumerate(b.x[n:]):
        x[i] += v
    m = max(abs(v) for v in x) or 1.0
    return [v * 0.7 / m for v in x]


def wav_bytes(x, sr):
    out = io.BytesIO()
    w = wave.open(out, "wb")
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(sr)
    frames = bytearray()
    for v in x:
        s = int(round(max(-1.0, min(1.0, v)) * 32767))
        frames += s.to_bytes(2, "little", signed=True)
    w.writeframes(bytes(frames))
    w.close()
    return out.getvalue()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = outfiles.arguments(__doc__)
    table = sounds()
    names = [n for n, _ in table]
    if len(set(names)) != len(names):
        raise SystemExit("gen_sound: duplicate names")
    outputs = {}
    for name, fn in table:
        outputs[name] = wav_bytes(finish(fn()), SR)
    outputs["bgm_title"] = wav_bytes(music(), MUSIC_SR)
    listing = "".join("Audios/%s\n" % n for n in outputs)
    files = {os.path.join(args.out, "Audios", n + ".wav"): d for n, d in outputs.items()}
    files[os.path.join(here, "sounds.txt")] = listing.encode("utf-8")
    stale = outfiles.sync(files, args.check)
    total = sum(len(d) for d in outputs.values())
    print("gen_sound: %d sounds, %d bytes, %d %s" % (len(outputs), total, len(stale),
                                                     "differ" if args.check else "written"))
    return 1 if (args.check and stale) else 0


if __name__ == "__main__":
    sys.exit(main())
