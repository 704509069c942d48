"""Small deterministic synthesis kit: tones, plucks, bells, pops and noise sweeps on plain float lists."""

import math
import random

SR = 44100


class Buf:
    """A mono signal being built at sample rate `sr`."""

    def __init__(self, dur, sr=SR):
        self.sr = sr
        self.x = [0.0] * int(dur * sr)

    def add(self, sig, at=0.0, gain=1.0):
        o = int(at * self.sr)
        n = len(self.x)
        for i, v in enumerate(sig):
            j = o + i
            if j >= n:
                break
            self.x[j] += v * gain
        return self


def env_exp(n, sr, attack, decay):
    """Fast attack, exponential decay with time constant `decay` seconds."""
    a = max(1, int(attack * sr))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / (decay * sr)))
    return out


def tone(freq, dur, sr=SR, wave="sine", attack=0.005, decay=0.15, sweep=None, vibrato=0.0, vib_rate=6.0,
         harmonics=None):
    """One voice. `sweep` is the end frequency of an exponential glide; `harmonics` a list of (ratio, gain)."""
    n = int(dur * sr)
    env = env_exp(n, sr, attack, decay)
    parts = harmonics or [(1.0, 1.0)]
    out = [0.0] * n
    phase = [0.0] * len(parts)
    for i in range(n):
        t = i / sr
        f = freq if sweep is None else freq * (sweep / freq) ** (i / n)
        if vibrato:
            f *= 1 + vibrato * math.sin(2 * math.pi * vib_rate * t)
        v = 0.0
        for k, (ratio, g) in enumerate(parts):
            phase[k] += 2 * math.pi * f * ratio / sr
            p = phase[k]
            if wave == "sine":
                v += g * math.sin(p)
            elif wave == "tri":
                v += g * (2 / math.pi) * math.asin(math.sin(p))
            elif wave == "soft_square":
                v += g * math.tanh(3 * math.sin(p)) * 0.8
        out[i] = v * env[i]
    return out


def bell(freq, dur, sr=SR, decay=0.4, bright=1.0):
    """Inharmonic partials of a small bell or chime."""
    partials = [(1.0, 1.0, 1.0), (2.0, 0.5 * bright, 0.6), (2.76, 0.35 * bright, 0.45), (5.4, 0.18 * bright, 0.25),
                (8.9, 0.08 * bright, 0.15)]
    n = int(dur * sr)
    out = [0.0] * n
    for ratio, g, dk in partials:
        f = freq * ratio
        if f > sr / 2.2:
            continue
        w = 2 * math.pi * f / sr
        tau = decay * dk * sr
        for i in range(n):
            a = min(1.0, i / (0.002 * sr))
            out[i] += g * a * math.exp(-i / tau) * math.sin(w * i)
    return out


def pluck(freq, dur, sr=SR, seed=1, damp=0.996, bright=0.5):
    """Karplus-Strong string: a soft plucked note."""
    rng = random.Random(seed)
    period = max(2, int(sr / freq))
    buf = [rng.uniform(-1, 1) for _ in range(period)]
    # Soften the excitation so the pluck is warm, not buzzy.
    for _ in range(int((1 - bright) * 4)):
        buf = [(buf[i] + buf[i - 1]) * 0.5 for i in range(period)]
    n = int(dur * sr)
    out = [0.0] * n
    for i in range(n):
        j = i % period
        v = buf[j]
        out[i] = v
        buf[j] = damp * 0.5 * (v + buf[(j + 1) % period])
    a = int(0.002 * sr)
    for i in range(min(a, n)):
        out[i] *= i / a
    return out


def noise(dur, sr=SR, seed=1, cutoff=2000.0, cutoff_end=None, attack=0.01, decay=0.1, highpass=0.0):
    """Filtered noise with a swept one-pole low-pass (whooshes, rustles, bursts)."""
    rng = random.Random(seed)
    n = int(dur * sr)
    env = env_exp(n, sr, attack, decay)
    out = [0.0] * n
    lp = 0.0
    hp_state = 0.0
    for i in range(n):
        c = cutoff if cutoff_end is None else cutoff * (cutoff_end / cutoff) ** (i / n)
        a = 1 - math.exp(-2 * math.pi * c / sr)
        lp += a * (rng.uniform(-1, 1) - lp)
        v = lp
        if highpass:
            b = 1 - math.exp(-2 * math.pi * highpass / sr)
            hp_state += b * (v - hp_state)
            v = v - hp_state
        out[i] = v * env[i]
    return out


def swell(sig, sr=SR, attack=0.3):
    """Slow fade-in (whooshes that grow)."""
    a = int(attack * sr)
    return [v * min(1.0, i / a) if a else v for i, v in enumerate(sig)]


def note(name):
    """Frequency of a note such as "C5" or "F#4"."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    base = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        base += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        base -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((base + (octave - 4) * 12) / 12.0)


def finish(x, sr=SR, target_rms=0.12, peak=0.93):
    """Brings a sound to the common loudness: RMS over its audible part, soft-limited peaks, faded tail."""
    if not x:
        return x
    m = max(abs(v) for v in x) or 1.0
    gate = m * 0.05
    active = [v for v in x if abs(v) > gate] or x
    rms = math.sqrt(sum(v * v for v in active) / len(active)) or 1.0
    g = target_rms / rms
    out = []
    knee = 0.6
    for v in x:
        y = v * g
        ay = abs(y)
        if ay > knee:
            y = math.copysign(knee + (peak - knee) * math.tanh((ay - knee) / (peak - knee)), y)
        out.append(y)
    # Trim the inaudible tail (keeps files small), then fade the last 20 ms so it ends without a click.
    end = len(out)
    while end > 1 and abs(out[end - 1]) < 0.004:
        end -= 1
    out = out[:end]
    f = min(int(0.02 * sr), len(out))
    for i in range(f):
        out[-1 - i] *= i / f
    return out
