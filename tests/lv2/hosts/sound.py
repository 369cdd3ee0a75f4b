"""What the host tests measure in a recording: its pitch, its level at a frequency, its largest step.

Sound files are read through sox, so any WAVE a host writes (16-bit, 24-bit, float) reads the same.
A recording is a list of channels, each a list of samples at full scale 1.0.
"""
import array
import math
import subprocess


def read(path):
    """(rate, channels)."""
    rate = int(subprocess.run(["soxi", "-r", path], check=True, capture_output=True, text=True).stdout)
    count = int(subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True).stdout)
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-"], check=True, capture_output=True).stdout
    samples = array.array("f", raw)
    return rate, [samples[c::count].tolist() for c in range(count)]


def sine(path, frequency, seconds, rate=48000, amplitude=0.5, channels=1, phase=90):
    """A sine fixture from sox, 16-bit. The default phase starts it at its peak, so that a player
    that starts it with no attack steps at once from silence to the full amplitude."""
    subprocess.run(["sox", "-V1", "-n", "-r", str(rate), "-b", "16", "-c", str(channels), path,
                    "synth", str(seconds), "sine", str(frequency), "0", str(phase * 100 / 360),
                    "vol", str(amplitude)], check=True)


def pitch(x, rate):
    """The frequency of a stretch of a single tone, from its first and last rising zero crossing,
    each placed between its two samples."""
    crossings = [n - 1 + x[n - 1] / (x[n - 1] - x[n]) for n in range(1, len(x)) if x[n - 1] < 0 <= x[n]]
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def level_at(x, rate, frequency):
    """The level in dB of the partial at a frequency (a Hann-windowed Goertzel filter); a full-scale
    sine reads 0 dB."""
    size = len(x)
    w = 2 * math.pi * frequency / rate
    coefficient = 2 * math.cos(w)
    s1 = s2 = 0.0
    for n, value in enumerate(x):
        s0 = value * (0.5 - 0.5 * math.cos(2 * math.pi * n / (size - 1))) + coefficient * s1 - s2
        s2, s1 = s1, s0
    power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
    return 20 * math.log10(math.sqrt(max(power, 0.0)) / (size / 4) + 1e-12)


def rms_db(x):
    return 20 * math.log10(math.sqrt(sum(v * v for v in x) / len(x)) + 1e-12)


def steady_level(x, window):
    """The median of the RMS levels in dB of windows of a stretch: the level of a steady sound,
    whatever a few windows lost. A real-time recording on a loaded machine may miss a cycle here
    and there; offline renders do not, but read the same. A window of a whole number of periods
    reads a sine's level exactly."""
    levels = sorted(rms_db(x[n:n + window]) for n in range(0, len(x) - window + 1, window))
    return levels[len(levels) // 2]


def largest_step(x):
    """The largest difference between two neighbouring samples."""
    return max((abs(b - a) for a, b in zip(x, x[1:])), default=0.0)


def cents(measured, expected):
    return 1200 * math.log2(measured / expected) if measured > 0 else float("inf")
