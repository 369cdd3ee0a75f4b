#!/usr/bin/env python3
"""Regenerates the generated parts of the user guides from a build, or checks them.

    update.py BUILD_DIR            rewrite the generated parts and pictures of docs/
    update.py --check BUILD_DIR    fail, listing each difference, when a guide or picture differs

A generated part of a guide sits between two comments that name its source:

    <!-- generated: pins tapedeck -->            `modhost info tapedeck.so --format markdown`
    <!-- generated: table frequency -->          `guide_tables frequency` (the equalizer's mappings)
    <!-- generated: patch examples/x.toml -->    the example patch, as a TOML code block
    <!-- end generated -->

The pictures in docs/images/ are made from renders of the example patches (`modhost render`) and
from `modhost response`, as listed in PICTURES below. --check also renders every example patch the
guides show, so a patch that stops rendering fails the check.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavplot  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GUIDES = ['docs/tapedeck.md', 'docs/bandstack.md']
BLOCK = re.compile(r'(<!-- generated: (\w+) (\S+) -->\n)(.*?)(<!-- end generated -->)', re.S)

AUDIO = (-10, 10)
POSITION = (0, 10)

# Picture: ('render', patch, title, panels of (channel, label, lowest V, highest V))
#       or ('response', settings for `modhost response bandstack`, which titles its plot itself).
PICTURES = {
    'docs/images/gate-off-on.svg': ('render', 'examples/gate-off-on.toml', 'Gate Off/On: pause at 0.6 s, resume at 1 s',
                                    [(0, 'Output L (V)', *AUDIO), (1, 'File Pos out (V)', *POSITION)]),
    'docs/images/trigger-once.svg': ('render', 'examples/trigger-once.toml',
                                     'Gate Trigger: triggers at 0.2, 1.0, 2.5 and 3.2 s, Rewind at 3.0 s',
                                     [(0, 'Output L (V)', *AUDIO), (1, 'File Pos out (V)', *POSITION)]),
    'docs/images/repeat-moving-end.svg': ('render', 'examples/repeat-moving-end.toml',
                                          'Repeat On while End Adj falls from 10 V to 2 V',
                                          [(0, 'File Pos out (V)', *POSITION), (1, 'Play Length (V = ms)', 0, 2500)]),
    'docs/images/file-loop.svg': ('render', 'examples/file-loop.toml', 'Repeat On, Use File Loop On',
                                  [(0, 'Output L (V)', *AUDIO), (1, 'File Pos out (V)', *POSITION)]),
    'docs/images/pitch-octaves.svg': ('render', 'examples/pitch-octaves.toml', 'Pitch 5 V, 6 V at 1 s, 4 V at 2 s, 3 V at 3.5 s',
                                    [(0, 'File Pos out (V)', *POSITION), (1, 'Play Length (V = ms)', 0, 8000)]),
    'docs/images/file-pos-target.svg': ('render', 'examples/file-pos-target.toml',
                                        'Rewind Mode File Pos: File Pos 5 V at 0.5 s, 2.5 V at 3 s',
                                        [(0, 'File Pos out (V)', *POSITION)]),
    'docs/images/reverse-range.svg': ('render', 'examples/reverse-range.toml', 'Direction Rev, range 2 V to 8 V, Rewind at 0.1 s',
                                      [(0, 'File Pos out (V)', *POSITION)]),
    'docs/images/retrigger.svg': ('render', 'examples/retrigger.toml',
                                  'Gate Trigger: hits at 0.1, 0.5, 1.0, 1.5 and 2.5 s, each after a Rewind',
                                  [(0, 'Output L (V)', *AUDIO), (1, 'File Pos out (V)', *POSITION)]),
    'docs/images/glide-and-gate.svg': ('render', 'examples/glide-and-gate.toml',
                                       'Pitch gliding 5 V to 6 V and back, Gate off from 1.5 s to 2 s',
                                       [(0, 'Output L (V)', *AUDIO), (1, 'File Pos out (V)', *POSITION)]),
    'docs/images/eq-shelves.svg': ('response', ['Low Cut=3', 'Low Slope=10', 'Low Gain=9', 'Hi Cut=9', 'Hi Slope=10',
                                                 'Hi Gain=-12']),
    'docs/images/eq-peaks.svg': ('response', ['Mid-Lo Cut=3', 'Mid-Lo Gain=12', 'Mid Cut=6', 'Mid BW=1', 'Mid Gain=-12']),
    'docs/images/eq-gentle-shelf.svg': ('response', ['Low Cut=5', 'Low Slope=1', 'Low Gain=12']),
    'docs/images/eq-steep-shelf.svg': ('response', ['Low Cut=5', 'Low Slope=10', 'Low Gain=12']),
}


class Build:
    def __init__(self, folder):
        self.bin = os.path.join(os.path.abspath(folder), 'bin')
        self.tmp = tempfile.mkdtemp(prefix='guides-')

    def run(self, *args):
        result = subprocess.run([os.path.join(self.bin, args[0]), *args[1:]], cwd=ROOT,
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f'{" ".join(args)} failed ({result.returncode}): {result.stderr.strip()}')
        return result.stdout

    def render(self, patch):
        out = os.path.join(self.tmp, os.path.basename(patch) + '.wav')
        self.run('modhost', 'render', os.path.join(ROOT, patch), '-o', out)
        return out

    def block(self, kind, source):
        if kind == 'pins':
            return self.run('modhost', 'info', os.path.join(self.bin, source + '.so'), '--format', 'markdown')
        if kind == 'table':
            return self.run('guide_tables', source)
        if kind == 'patch':
            self.render(source)
            with open(os.path.join(ROOT, source)) as f:
                return '```toml\n' + f.read() + '```\n'
        raise RuntimeError(f'unknown generated part "{kind}"')

    def picture(self, recipe):
        if recipe[0] == 'render':
            _, patch, title, panels = recipe
            return wavplot.plot(self.render(patch), panels, title)
        out = os.path.join(self.tmp, 'response.svg')
        self.run('modhost', 'response', os.path.join(self.bin, 'bandstack.so'), *recipe[1], '-o', out)
        with open(out) as f:
            return f.read()


def main(argv):
    check = '--check' in argv
    folders = [a for a in argv if a != '--check']
    if len(folders) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build = Build(folders[0])
    try:
        return update(build, check)
    finally:
        shutil.rmtree(build.tmp, ignore_errors=True)


def update(build, check):
    differences = []

    def settle(path, wanted):
        full = os.path.join(ROOT, path)
        present = open(full).read() if os.path.exists(full) else None
        if present == wanted:
            return
        if check:
            diff = difflib.unified_diff((present or '').splitlines(), wanted.splitlines(), path, 'from the build',
                                        lineterm='', n=1)
            differences.append(path + '\n' + '\n'.join(list(diff)[:24]))
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(wanted)
            print(f'updated {path}')

    for guide in GUIDES:
        text = open(os.path.join(ROOT, guide)).read()
        wanted = BLOCK.sub(lambda m: m.group(1) + build.block(m.group(2), m.group(3)) + m.group(5), text)
        for picture in re.findall(r'\]\((images/[^)]+\.svg)\)', text):
            if 'docs/' + picture not in PICTURES:
                differences.append(f'{guide}: {picture} is not among the generated pictures')
        settle(guide, wanted)
    for path, recipe in PICTURES.items():
        settle(path, build.picture(recipe))

    if differences:
        print('These differ from what the built modules give:', file=sys.stderr)
        for d in differences:
            print(f'  {d}', file=sys.stderr)
        print('Regenerate them with: python3 scripts/guides/update.py BUILD_DIR', file=sys.stderr)
        return 1
    if check:
        print('guides match the built modules')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
