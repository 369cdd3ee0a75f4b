"""Plots channels of a rendered WAVE file against time, as SVG: one panel per channel, in volts.

The renders are float WAVE files in the modules' convention (1.0 is 10 V). Each pixel column
draws the lowest and highest value of the samples it covers, so audio shows as its envelope and
a jump of the play position as a vertical line. The output depends only on the samples, so the
same render gives the same bytes.
"""
import struct

WIDTH = 860
PANEL = 150
LEFT, RIGHT, TOP, GAP, BOTTOM = 72, 24, 48, 34, 44


def read_float_wave(path):
    """The channels of a 32-bit float WAVE file, each a list of floats."""
    data = open(path, 'rb').read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        raise ValueError(f'{path}: not a WAVE file')
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from('<I', data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b'fmt ':
            fmt = struct.unpack_from('<HHIIHH', body)
        elif cid == b'data':
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f'{path}: no fmt or data chunk')
    tag, channels, rate, _, _, bits = fmt
    if tag not in (3, 0xFFFE) or bits != 32:
        raise ValueError(f'{path}: not 32-bit float samples')
    values = struct.unpack(f'<{len(samples) // 4}f', samples[:len(samples) // 4 * 4])
    return rate, [list(values[c::channels]) for c in range(channels)]


def _ticks(lo, hi):
    span = hi - lo
    for step in (0.5, 1, 2, 2.5, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 2500, 5000):
        if span / step <= 6:
            break
    first = -(-lo // step) * step
    return [first + i * step for i in range(int((hi - first) / step + 1e-9) + 1)]


def _number(value):
    return f'{value:g}'


def plot(path, panels, title):
    """SVG text for the channels of `path`; panels: (channel index, label, lowest, highest) in volts."""
    rate, channels = read_float_wave(path)
    frames = len(channels[0])
    seconds = frames / rate
    plot_width = WIDTH - LEFT - RIGHT
    height = TOP + len(panels) * PANEL + (len(panels) - 1) * GAP + BOTTOM
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}" '
           f'viewBox="0 0 {WIDTH} {height}" font-family="sans-serif" font-size="12">',
           '<rect width="100%" height="100%" fill="white"/>',
           f'<text x="{WIDTH // 2}" y="28" text-anchor="middle" font-size="15">{title}</text>']
    time_ticks = _ticks(0.0, seconds)
    for n, (channel, label, lo, hi) in enumerate(panels):
        top = TOP + n * (PANEL + GAP)
        bottom = top + PANEL

        def y_of(volts):
            return bottom - (min(max(volts, lo), hi) - lo) / (hi - lo) * PANEL

        out.append('<g stroke="#d8d8d8" stroke-width="1">')
        for t in time_ticks:
            x = LEFT + t / seconds * plot_width
            out.append(f'<line x1="{x:.2f}" y1="{top}" x2="{x:.2f}" y2="{bottom}"/>')
        for v in _ticks(lo, hi):
            out.append(f'<line x1="{LEFT}" y1="{y_of(v):.2f}" x2="{LEFT + plot_width}" y2="{y_of(v):.2f}"/>')
        out.append('</g>')
        for v in _ticks(lo, hi):
            out.append(f'<text x="{LEFT - 6}" y="{y_of(v) + 4:.2f}" text-anchor="end">{_number(v)}</text>')
        out.append(f'<text x="16" y="{(top + bottom) / 2:.2f}" text-anchor="middle" '
                   f'transform="rotate(-90 16 {(top + bottom) / 2:.2f})">{label}</text>')
        values = channels[channel]
        points = []
        for column in range(plot_width):
            begin = column * frames // plot_width
            end = max(begin + 1, (column + 1) * frames // plot_width)
            chunk = values[begin:end]
            low, high = min(chunk) * 10.0, max(chunk) * 10.0
            first, last = chunk[0] * 10.0, chunk[-1] * 10.0
            x = LEFT + column + 0.5
            # In the order the samples went: a rise draws low to high, a fall high to low.
            for v in ((low, high) if first <= last else (high, low)):
                points.append(f'{x:.1f},{y_of(v):.2f}')
        out.append(f'<polyline fill="none" stroke="#1f5fbf" stroke-width="1.2" points="{" ".join(points)}"/>')
        out.append(f'<rect x="{LEFT}" y="{top}" width="{plot_width}" height="{PANEL}" fill="none" stroke="#444444"/>')
    axis = TOP + len(panels) * PANEL + (len(panels) - 1) * GAP
    for t in time_ticks:
        x = LEFT + t / seconds * plot_width
        out.append(f'<text x="{x:.2f}" y="{axis + 18}" text-anchor="middle">{_number(t)}</text>')
    out.append(f'<text x="{LEFT + plot_width / 2:.2f}" y="{axis + 36}" text-anchor="middle">time (s)</text>')
    out.append('</svg>')
    return '\n'.join(out) + '\n'
