#!/usr/bin/env python3
"""Adds Russian translations from tab-separated files to the translation files.

Each line of a TSV file is "context<TAB>source text<TAB>Russian translation";
"\\n", "\\r", "\\t" and "\\\\" in a text stand for a newline, a carriage
return, a tab and a backslash. Empty lines and lines starting with "#" are
skipped.

A message goes to the Russian file (resources/translations/*_ru_RU.ts) that
already holds its context; a context that none holds yet goes to
krbase_ru_RU.ts when the sources define it below platform/, foundation/,
signal/, kit/ or extras/, else to ambrel_ru_RU.ts, as a new context in its
sorted place. A text the files hold finished already is left as it is (an
unfinished or empty one gets the translation). The files keep their layout:
the new lines are written as lupdate writes them, without locations.

Only texts that lupdate finds in the sources (the folders the translation
check reads) are added; the others are listed as "not in the sources" (a
text changed since, or one of a branch not merged yet). --all adds them too.

    tools/add_translations.py [--dry-run] [--all] FILE.tsv...

Afterwards the translation check (tests/foundation/tst_translations) tells
whether every text of the sources has its translation.
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TRANSLATIONS = os.path.join(ROOT, 'resources', 'translations')
BASE_FOLDERS = ('platform', 'foundation', 'signal', 'kit', 'extras')
SOURCE_FOLDERS = ('platform', 'foundation', 'signal', 'devices', 'records', 'core', 'kit', 'app', 'live',
                  'browser', 'analysis', 'program', 'extras')


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({'n': '\n', 'r': '\r', 't': '\t', '\\': '\\'}.get(nxt, '\\' + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def protect(text):
    """A text as lupdate writes it into a .ts file."""
    text = (text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
            .replace('"', '&quot;').replace("'", '&apos;'))
    return text.replace('\r', '&#xd;')


def unprotect(text):
    text = re.sub(r'<byte value="x([0-9a-fA-F]+)"/>', lambda m: chr(int(m.group(1), 16)), text)
    text = re.sub(r'&#x([0-9a-fA-F]+);', lambda m: chr(int(m.group(1), 16)), text)
    text = re.sub(r'&#([0-9]+);', lambda m: chr(int(m.group(1))), text)
    return (text.replace('&lt;', '<').replace('&gt;', '>').replace('&quot;', '"')
            .replace('&apos;', "'").replace('&amp;', '&'))


def read_tsv(path):
    entries = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if line.endswith('\r'):
                line = line[:-1]
            if not line.strip() or line.startswith('#'):
                continue
            parts = line.split('\t')
            if len(parts) != 3 or not all(p.strip() for p in parts):
                print(f'{path}:{number}: not "context<TAB>source<TAB>translation"; skipped', file=sys.stderr)
                continue
            entries.append((parts[0].strip(), unescape(parts[1]), unescape(parts[2])))
    return entries


CONTEXT = re.compile(r'<context>\s*<name>(.*?)</name>(.*?)</context>\n?', re.S)
MESSAGE = re.compile(r'<message( numerus="yes")?>\s*<source>(.*?)</source>(.*?)</message>', re.S)


class TsFile:
    def __init__(self, path):
        self.path = path
        with open(path, encoding='utf-8', newline='') as f:
            self.text = f.read()
        self.changed = False

    def contexts(self):
        return [unprotect(m.group(1)) for m in CONTEXT.finditer(self.text)]

    def find(self, context, source):
        """(start, end, finished) of the message's <translation> element, or None."""
        for c in CONTEXT.finditer(self.text):
            if unprotect(c.group(1)) != context:
                continue
            for m in MESSAGE.finditer(self.text, c.start(2), c.end(2)):
                if unprotect(m.group(2)) != source:
                    continue
                t = re.search(r'<translation(?: type="(\w+)")?>(.*?)</translation>|<translation[^>]*/>', m.group(3), re.S)
                if not t:
                    return None
                finished = t.group(1) is None and t.group(2) is not None and bool(t.group(2).strip())
                return (m.start(3) + t.start(), m.start(3) + t.end(), finished, bool(m.group(1)))
        return None

    def add(self, context, source, translation):
        """'present', 'filled', 'added' or 'added with its context'."""
        found = self.find(context, source)
        element = '<translation>' + protect(translation) + '</translation>'
        if found:
            start, end, finished, plural = found
            if finished or plural:
                return 'present'
            self.text = self.text[:start] + element + self.text[end:]
            self.changed = True
            return 'filled'
        message = ('    <message>\n        <source>' + protect(source) + '</source>\n        ' + element +
                   '\n    </message>\n')
        # The last block of the context: messages added later go after the others.
        block = None
        for c in CONTEXT.finditer(self.text):
            if unprotect(c.group(1)) == context:
                block = c
        if block:
            at = self.text.rfind('</context>', block.start(), block.end())
            self.text = self.text[:at] + message + self.text[at:]
            self.changed = True
            return 'added'
        new = '<context>\n    <name>' + protect(context) + '</name>\n' + message + '</context>\n'
        # After the context that sorts just before it (the files are not
        # sorted throughout), else before the first one.
        at, before = None, None
        for c in CONTEXT.finditer(self.text):
            name = unprotect(c.group(1)).lower()
            if name <= context.lower() and (before is None or name >= before):
                at, before = c.end(), name
        if at is None:
            first = CONTEXT.search(self.text)
            at = first.start() if first else self.text.rfind('</TS>')
        self.text = self.text[:at] + new + self.text[at:]
        self.changed = True
        return 'added with its context'

    def save(self):
        if self.changed:
            with open(self.path, 'w', encoding='utf-8', newline='') as f:
                f.write(self.text)


def texts_of_sources():
    """The (context, source) pairs lupdate finds in the program's folders, or None."""
    lupdate = '/usr/lib/qt6/bin/lupdate'
    if not os.path.exists(lupdate):
        print(lupdate + ' is missing (qt6-l10n-tools): every text is added', file=sys.stderr)
        return None
    with tempfile.TemporaryDirectory() as folder:
        ts = os.path.join(folder, 'found_ru_RU.ts')
        subprocess.run([lupdate, '-no-obsolete', '-locations', 'none', '-I', ROOT] +
                       [os.path.join(ROOT, f) for f in SOURCE_FOLDERS] + ['-ts', ts],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=ROOT)
        found = TsFile(ts)
    pairs = set()
    for c in CONTEXT.finditer(found.text):
        for m in MESSAGE.finditer(found.text, c.start(2), c.end(2)):
            pairs.add((unprotect(c.group(1)), unprotect(m.group(2))))
    return pairs


def defining_folder(context):
    """The top folder of the sources that define or use the context first."""
    patterns = [re.compile(r'\b(?:class|struct)\s+' + re.escape(context) + r'\b[^;]*?\{'),
                re.compile(r'Q_DECLARE_TR_FUNCTIONS\(\s*' + re.escape(context) + r'\s*\)'),
                re.compile(r'(?:translate|QT_TRANSLATE_NOOP)\(\s*"' + re.escape(context) + '"')]
    for pattern in patterns:
        for folder in SOURCE_FOLDERS:
            for path in sorted(glob.glob(os.path.join(ROOT, folder, '**', '*.*'), recursive=True)):
                if not path.endswith(('.h', '.cpp')):
                    continue
                with open(path, encoding='utf-8', errors='replace') as f:
                    if pattern.search(f.read()):
                        return folder
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('tsv', nargs='+', help='context<TAB>source<TAB>translation files')
    parser.add_argument('--dry-run', action='store_true', help='tell what would change, change nothing')
    parser.add_argument('--all', action='store_true', help='add texts lupdate does not find in the sources too')
    args = parser.parse_args()
    in_sources = None if args.all else texts_of_sources()

    files = {os.path.basename(p): TsFile(p) for p in sorted(glob.glob(os.path.join(TRANSLATIONS, '*_ru_RU.ts')))}
    base, program = files.get('krbase_ru_RU.ts'), files.get('ambrel_ru_RU.ts')
    if not base or not program:
        sys.exit('krbase_ru_RU.ts and ambrel_ru_RU.ts are expected in ' + TRANSLATIONS)
    counts = {}
    for tsv in args.tsv:
        for context, source, translation in read_tsv(tsv):
            if in_sources is not None and (context, source) not in in_sources:
                counts['not in the sources'] = counts.get('not in the sources', 0) + 1
                shown = source.replace('\r', '\\r').replace('\n', '\\n')
                print(f'not in the sources: {context} | {shown}')
                continue
            present = [f for f in files.values() if f.find(context, source)]
            holding = [f for f in files.values() if context in f.contexts()]
            if present:
                target = present[0]
            elif holding:
                target = holding[0]
            else:
                target = base if defining_folder(context) in BASE_FOLDERS else program
            result = target.add(context, source, translation)
            counts[result] = counts.get(result, 0) + 1
            if result != 'present':
                shown = source.replace('\r', '\\r').replace('\n', '\\n')
                print(f'{os.path.basename(target.path)}: {result}: {context} | {shown}')
    if not args.dry_run:
        for f in files.values():
            f.save()
    print(', '.join(f'{n} {what}' for what, n in sorted(counts.items())) or 'nothing to add')


if __name__ == '__main__':
    main()
