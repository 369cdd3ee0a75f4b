#!/usr/bin/env python3
"""Renders a user guide to one self-contained HTML file: the Markdown as HTML, its SVG pictures
inline, links to the other guides pointing at their HTML, and each heading with the id that the
Markdown's own links use for it (as the source host shows the Markdown: "## In an LV2 host" is
#in-an-lv2-host). Nothing is fetched when it is opened.

    guide_html.py GUIDE.md OUT.html
"""
import html
import os
import re
import sys

import markdown
from markdown.extensions.toc import TocExtension

STYLE = """
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; color: #222; }
table { border-collapse: collapse; margin: 1em 0; font-size: 0.92em; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.5em; vertical-align: top; }
th { background: #eee; }
pre { background: #f4f4f4; padding: 0.8em; overflow-x: auto; font-size: 0.88em; }
code { background: #f4f4f4; }
figure { margin: 1.2em 0; }
figure svg { max-width: 100%; height: auto; }
figcaption { font-size: 0.9em; color: #555; }
"""


def anchor(text, separator='-'):
    """A heading's anchor as Markdown links spell it: lower case, punctuation dropped, each blank a
    hyphen."""
    text = re.sub(r'[^\w\- ]', '', text.strip().lower())
    return text.replace(' ', separator)


def inline_pictures(body, folder):
    def replace(match):
        tag = match.group(0)
        src = re.search(r'src="([^"]+)"', tag).group(1)
        alt = re.search(r'alt="([^"]*)"', tag)
        with open(os.path.join(folder, html.unescape(src))) as f:
            svg = f.read()
        svg = re.sub(r'^<\?xml[^>]*>\s*', '', svg)
        caption = f'<figcaption>{alt.group(1)}</figcaption>' if alt else ''
        return f'<figure>{svg}{caption}</figure>'

    return re.sub(r'<img [^>]*src="[^"]+\.svg"[^>]*/?>', replace, body)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source, target = argv
    with open(source) as f:
        text = f.read()
    title = re.search(r'^# (.+)$', text, re.M).group(1)
    body = markdown.markdown(text, extensions=['tables', 'fenced_code', TocExtension(slugify=anchor)])
    body = inline_pictures(body, os.path.dirname(os.path.abspath(source)))
    body = re.sub(r'href="([\w-]+)\.md"', r'href="\1.html"', body)
    # A picture in a paragraph of its own would leave a figure inside a paragraph.
    body = re.sub(r'<p>(<figure>.*?</figure>)</p>', r'\1', body, flags=re.S)
    page = (f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}\n</body>\n</html>\n')
    with open(target, 'w') as f:
        f.write(page)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
