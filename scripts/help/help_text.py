"""modhost's own help, read from the built program: `modhost --help` and `modhost SUBCOMMAND
--help` for each subcommand it lists. The man page and the shell completion are written from it,
so that they say what the program says.

A help text is a description, a usage line and sections. A section starts with a heading at the
left margin that ends in a colon ("Options:", "Examples:"); an entry of a section is a line
indented by two blanks whose name is followed by two blanks or more, or stands alone with its
text on the lines below, indented further.
"""
import os
import re
import subprocess
from dataclasses import dataclass, field


@dataclass
class Entry:
    name: str   # as listed: "-o,--output TEXT", "patch TEXT REQUIRED", "render"
    text: str   # its description, lines joined

    def flags(self):
        """The option's spellings, "-o" and "--output", or none for a positional or a subcommand."""
        first = self.name.split()[0]
        return [f for f in first.split(',') if f.startswith('-')]

    def takes_value(self):
        return len(self.name.split()) > 1

    def value_kind(self):
        """The value's kind as the help names it: TEXT, DIR, FLOAT, INT, NAME..."""
        parts = self.name.split()
        return re.match(r'[A-Z]+', parts[1]).group(0) if len(parts) > 1 and re.match(r'[A-Z]+', parts[1]) else ''

    def choices(self):
        match = re.search(r':\{([^}]*)\}', self.name)
        return match.group(1).split(',') if match else []


@dataclass
class Section:
    heading: str
    lines: list = field(default_factory=list)   # the section's own lines, as printed

    def entries(self):
        """The lines as entries when each is one; None for free text (a table, a paragraph)."""
        entries = []
        for line in self.lines:
            if not line.strip():
                continue
            named = re.match(r'  (\S(?:.*?\S)?)(?: {2,}(\S.*))?$', line)
            if line.startswith('  ') and not line.startswith('   ') and named:
                entries.append(Entry(named.group(1), named.group(2) or ''))
            elif line.startswith('   ') and entries:
                entries[-1].text = (entries[-1].text + ' ' + line.strip()).strip()
            else:
                return None
        # A list of bare lines (commands of an example) is text, not entries.
        return entries if all(e.text for e in entries) else None


@dataclass
class Help:
    description: str
    usage: str          # after "Usage: ", with the program's name as "modhost"
    sections: list      # Section, in order; text before the first heading is Section("")

    def section(self, heading):
        return next((s for s in self.sections if s.heading == heading), None)

    def options(self):
        section = self.section('Options')
        return (section.entries() or []) if section else []

    def positionals(self):
        section = self.section('Positionals')
        return (section.entries() or []) if section else []


def parse(text):
    lines = text.rstrip('\n').split('\n')
    description = lines[0].strip()
    usage = ''
    sections = []
    current = None
    for line in lines[1:]:
        if line.startswith('Usage: '):
            words = line[len('Usage: '):].split(' ', 1)
            usage = 'modhost' + (' ' + words[1] if len(words) > 1 else '')
            continue
        heading = re.fullmatch(r'(\S.*):', line)
        if heading:
            current = Section(heading.group(1))
            sections.append(current)
        elif current is None or (line[:1].strip() and current.lines[-1:] == ['']):
            # Text at the margin after a blank line is a paragraph of its own, not part of the
            # section above.
            if line.strip():
                current = Section('')
                sections.append(current)
                current.lines.append(line)
        else:
            current.lines.append(line)
    for section in sections:
        while section.lines and not section.lines[-1].strip():
            section.lines.pop()
    return Help(description, usage, sections)


def read(program):
    """The program's help and that of each of its subcommands, by name, in the order it lists them."""
    def help_of(*words):
        result = subprocess.run([program, *words, '--help'], capture_output=True, text=True,
                                env=dict(os.environ, COLUMNS='100'))
        if result.returncode != 0:
            raise SystemExit(f'{program} {" ".join(words)} --help failed: {result.stderr.strip()}')
        return parse(result.stdout)

    top = help_of()
    listed = top.section('Subcommands')
    names = [e.name for e in (listed.entries() or [])] if listed else []
    return top, {name: help_of(name) for name in names}
