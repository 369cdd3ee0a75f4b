#!/usr/bin/env python3
"""Prints the commands of a quick-start as a user copies them: the lines of its code blocks, in
order, from the Markdown (fenced blocks) or from its HTML page (<pre><code> blocks).

    quickstart-commands.py QUICKSTART.md|QUICKSTART.html            every block but the one that
                                                                    installs system packages
    quickstart-commands.py --packages QUICKSTART.md|QUICKSTART.html the Debian packages that block
                                                                    installs, one a line
"""
import html
import re
import sys


def blocks(text, is_html):
    if is_html:
        return [html.unescape(b) for b in re.findall(r'<pre><code[^>]*>(.*?)</code></pre>', text, re.S)]
    return re.findall(r'^```[^\n]*\n(.*?)^```', text, re.S | re.M)


def main(argv):
    packages = argv[:1] == ['--packages']
    if packages:
        argv = argv[1:]
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    text = open(argv[0], encoding='utf-8').read()
    for block in blocks(text, argv[0].endswith('.html')):
        installs = re.match(r'\s*(sudo )?apt(-get)? install ', block)
        if packages and installs:
            words = block.split()
            print('\n'.join(w for w in words[words.index('install') + 1:] if not w.startswith('-')))
        elif not packages and not installs:
            sys.stdout.write(block if block.endswith('\n') else block + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
