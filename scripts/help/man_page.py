#!/usr/bin/env python3
"""Writes modhost's man page from the built program's own help (`modhost --help` and each
`modhost SUBCOMMAND --help`), so that whatever the help says, the page says.

    man_page.py MODHOST VERSION OUT.1
"""
import sys

import help_text


def escape(text):
    text = text.replace('\\', '\\e').replace('-', '\\-')
    return ('\\&' + text) if text[:1] in ('.', "'") else text


def section_lines(section):
    """A help section as roff: its entries as tagged paragraphs, free text kept as laid out."""
    out = []
    entries = section.entries()
    if entries is not None:
        for entry in entries:
            out += ['.TP', f'.B {escape(entry.name)}', escape(entry.text)]
        return out
    if not section.heading:
        # A paragraph at the margin reads as running text.
        return ['.PP'] + [escape(line.strip()) for line in section.lines if line.strip()]
    out += ['.PP', '.nf']
    out += [escape(line) if line.strip() else '' for line in section.lines]
    out.append('.fi')
    return out


def help_lines(helped, heading_macro):
    out = []
    for section in helped.sections:
        if section.heading:
            out.append(f'{heading_macro} "{escape(section.heading)}"' if heading_macro == '.SS'
                       else f'.PP\n.I {escape(section.heading)}')
        out += section_lines(section)
    return out


def page(top, subcommands, version):
    out = [f'.TH MODHOST 1 "" "modhost {escape(version)}" "User Commands"',
           '.SH NAME', f'modhost \\- {escape(top.description.split(": ", 1)[-1])}',
           '.SH SYNOPSIS']
    for name, helped in subcommands.items():
        out += ['.PP', f'.B {escape(helped.usage)}']
    if not subcommands:
        out += ['.PP', f'.B {escape(top.usage)}']
    out += ['.SH DESCRIPTION', escape(top.description)]
    out += help_lines(top, '.SS')
    for name, helped in subcommands.items():
        out += [f'.SH "MODHOST {escape(name.upper())}"', escape(helped.description),
                '.PP', f'.B {escape(helped.usage)}']
        out += help_lines(helped, '.SS')
    out += ['.SH "SEE ALSO"',
            'The user guides of the modules, tapedeck.html and bandstack.html, in the folder of the '
            'installed documentation (share/doc/tapedeck\\-bandstack).']
    return '\n'.join(out) + '\n'


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, version, target = argv
    top, subcommands = help_text.read(program)
    with open(target, 'w') as f:
        f.write(page(top, subcommands, version))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
