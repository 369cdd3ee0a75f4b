#!/usr/bin/env python3
"""Checks that HTML guides render in headless Chromium without errors and with their plots showing.

    check-html.py PAGE.html...

For each page: it must be self-contained (no reference to another file but the other guides, and
the pages in a folder below it that are there),
Chromium must load it without a console error, and the screenshot of the whole page must show
every plot: as many stretches of the plots' line colour as the page has pictures, not a blank page.
Every in-page link (#anchor, or other-guide.html#anchor for a guide beside it) must land on an id
that the page it names holds.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

LINE_COLOUR = (0x1f, 0x5f, 0xbf)  # the plot lines of every picture in the guides
WIDTH, HEIGHT = 1000, 16000


def chromium_command(page, screenshot, profile):
    command = ['chromium', '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', f'--user-data-dir={profile}',
               '--enable-logging=stderr', '--v=0', '--hide-scrollbars', f'--window-size={WIDTH},{HEIGHT}',
               f'--screenshot={screenshot}', 'file://' + os.path.abspath(page)]
    if os.geteuid() == 0:
        command.insert(1, '--no-sandbox')  # Chromium refuses to start its sandbox as root
    return command


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def plot_rows(image):
    """Rows of the screenshot that hold plot lines, grouped into separate stretches."""
    rows = []
    pixels = image.load()
    for y in range(image.height):
        if sum(1 for x in range(0, image.width, 2) if near(pixels[x, y], LINE_COLOUR)) >= 2:
            rows.append(y)
    stretches = []
    for y in rows:
        if stretches and y - stretches[-1][1] <= 60:
            stretches[-1][1] = y
        else:
            stretches.append([y, y])
    return [s for s in stretches if s[1] - s[0] >= 40]


def ids_of(text):
    return set(re.findall(r'\bid="([^"]+)"', text))


def link_problems(page, text):
    """The in-page links that go nowhere: to an anchor no element of the page they name carries."""
    problems = []
    held = {}
    for target, anchor in re.findall(r'href="([\w-]+\.html)?#([^"]*)"', text):
        if target not in held:
            other = os.path.join(os.path.dirname(os.path.abspath(page)), target) if target else None
            if other and not os.path.exists(other):
                problems.append(f'links to {target}#{anchor}, and there is no {target} beside it')
                held[target] = set()
                continue
            held[target] = ids_of(open(other).read()) if other else ids_of(text)
        if anchor not in held[target]:
            problems.append(f'links to {target}#{anchor}, which no heading or element there carries')
    return problems


def check(page, work):
    text = open(page).read()
    problems = link_problems(page, text)
    pictures = len(re.findall(r'<svg\b', text))
    for ref in re.findall(r'(?:src|href)="([^"#]+)"', text):
        if re.fullmatch(r'([\w-]+/)+[\w-]+\.html', ref):
            if not os.path.exists(os.path.join(os.path.dirname(os.path.abspath(page)), ref)):
                problems.append(f'links to {ref}, which is not there')
        elif not re.fullmatch(r'(http://www\.w3\.org/2000/svg|[\w-]+\.html)', ref):
            problems.append(f'refers to {ref}, which the page does not hold')
    if '<img' in text:
        problems.append('holds an <img>: every picture should be inline')

    screenshot = os.path.join(work, os.path.basename(page) + '.png')
    profile = tempfile.mkdtemp(dir=work)
    result = subprocess.run(chromium_command(page, screenshot, profile), capture_output=True, text=True, timeout=180)
    if result.returncode != 0 or not os.path.exists(screenshot):
        return problems + [f'chromium failed ({result.returncode}): {result.stderr[-500:]}']
    for line in result.stderr.splitlines():
        if 'CONSOLE' in line or 'Uncaught' in line or 'net::ERR' in line:
            problems.append(f'console: {line.strip()}')

    image = Image.open(screenshot).convert('RGB')
    colours = len(image.getcolors(maxcolors=1 << 20) or [])
    if colours < 16:
        problems.append(f'the screenshot is blank ({colours} colours)')
    plots = plot_rows(image)
    # A picture of several panels shows as one stretch per panel, so at least one per picture.
    if len(plots) < pictures:
        problems.append(f'{pictures} pictures in the page, {len(plots)} plots visible in the screenshot')
    return problems


def main(pages):
    if not pages:
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which('chromium'):
        print('chromium is not installed (scripts/install-deps.sh installs it)', file=sys.stderr)
        return 1
    failed = False
    work = tempfile.mkdtemp(prefix='guide-html-')
    try:
        for page in pages:
            problems = check(page, work)
            for p in problems:
                print(f'{page}: {p}')
            if not problems:
                print(f'{os.path.basename(page)}: renders, its plots visible')
            failed |= bool(problems)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
