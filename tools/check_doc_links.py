#!/usr/bin/env python3
"""Checks the relative links and images of the project's Markdown files.

    check_doc_links.py [FILE...]

Without FILE: README.md and every *.md at the top of the source tree,
every one under docs/, and every README.md of the tree's folders. Every link and image reference without a scheme ([text](x),
![alt](x), [label]: x, <a href="x">, <img src="x">) must name a file or
folder that exists inside the source tree; one with an #anchor into a
Markdown file (or into the file itself) must name one of its headings, as
the anchors are made from headings when the file is shown (lower case,
punctuation dropped, spaces as hyphens, a repeat suffixed -1, -2, ...).
Links in code blocks and inline code are not links. Besides, every path
the text mentions anywhere (in prose, inline code or a code block) whose
first folder is one of the source tree's own, such as src/buffers/vector.h
or tools/ci/, must exist, from the top of the tree or from the file's own
folder: a renamed or removed file leaves no stale mention behind. Paths
after "/", "$", "~" or "." (absolute, variables, build output like
./build/...) and folders the tree does not have (build/, lib/) are not
checked. Prints each broken link or mention with its file and line and
exits 1 if there is one.
"""

import re
import sys
from pathlib import Path
from urllib.parse import unquote

SOURCE_TREE = Path(__file__).resolve().parent.parent

FENCE = re.compile(r"^\s{0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
INLINE_CODE = re.compile(r"(`+)(?:(?!\1).)+?\1")
# [text](target "title") and ![alt](target); the text may hold one level of
# brackets (an image inside a link).
INLINE_LINK = re.compile(
    r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*(?:<([^>]*)>|([^)\s]*))"
    r"(?:\s+[\"'(][^)]*)?\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HTML = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*[\"']([^\"']*)[\"']",
                  re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
# A word with at least one "/" in it: a path, if its first folder is one of
# the tree's.
PATH = re.compile(r"[A-Za-z0-9_.+-]+(?:/[A-Za-z0-9_.+-]*)+")


def slug(heading):
    """The anchor a heading gets: its text without markup, lower case,
    punctuation dropped and spaces turned into hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links: text
    text = re.sub(r"<[^>]+>", "", text)  # inline HTML
    text = text.lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def scan(path):
    """The anchors of a Markdown file, its links as (line, target) and the
    words that may be paths as (line, word)."""
    anchors = set()
    counts = {}
    links = []
    mentions = []
    fence = None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(),
                                  start=1):
        for match in PATH.finditer(line):
            if match.start() == 0 or line[match.start() - 1] not in "/$~.":
                mentions.append((number, match.group(0).rstrip(".,;:")))
        opened = FENCE.match(line)
        if fence is not None:
            if opened and opened.group(1)[0] == fence[0] and \
                    len(opened.group(1)) >= len(fence):
                fence = None
            continue
        if opened:
            fence = opened.group(1)
            continue
        heading = HEADING.match(line)
        if heading:
            base = slug(heading.group(2))
            n = counts.get(base, 0)
            counts[base] = n + 1
            anchors.add(base if n == 0 else "%s-%d" % (base, n))
        text = INLINE_CODE.sub("", line)
        for pattern in (INLINE_LINK, REFERENCE, HTML):
            for match in pattern.finditer(text):
                links.append((number, next(g for g in match.groups()
                                           if g is not None)))
    return anchors, links, mentions


def check(files, root=SOURCE_TREE):
    """The broken links of files (paths inside root), one line each."""
    anchors_of = {}

    def anchors(path):
        if path not in anchors_of:
            anchors_of[path] = scan(path)[0]
        return anchors_of[path]

    folders = {p.name for p in root.iterdir()
               if p.is_dir() and not p.name.startswith((".", "build"))}
    problems = []
    for path in files:
        _, links, mentions = scan(path)
        shown = path.relative_to(root)
        for number, word in mentions:
            if word.split("/")[0] in folders and \
                    not (root / word).exists() and \
                    not (path.parent / word).exists():
                problems.append("%s:%d: %s: mentioned, but no such file" %
                                (shown, number, word))
        for number, target in links:
            if not target or SCHEME.match(target) or target.startswith("//"):
                continue
            name, _, anchor = target.partition("#")
            name = unquote(name)
            if name.startswith("/"):
                where = (root / name.lstrip("/")).resolve()
            elif name:
                where = (path.parent / name).resolve()
            else:
                where = path
            if where != root and root not in where.parents:
                problems.append("%s:%d: %s leaves the source tree" %
                                (shown, number, target))
            elif not where.exists():
                problems.append("%s:%d: %s: no such file" %
                                (shown, number, target))
            elif anchor and where.suffix == ".md" and where.is_file() and \
                    unquote(anchor).lower() not in anchors(where):
                problems.append("%s:%d: %s: no heading for #%s in %s" %
                                (shown, number, target, anchor,
                                 where.relative_to(root)))
    return problems


def main(argv):
    if argv:
        files = [Path(a).resolve() for a in argv]
    else:
        files = set(SOURCE_TREE.glob("*.md")) | \
            set((SOURCE_TREE / "docs").rglob("*.md"))
        for folder in SOURCE_TREE.iterdir():
            if folder.is_dir() and not folder.name.startswith((".", "build")):
                files |= {f for f in folder.rglob("README.md")
                          if "node_modules" not in f.parts}
        files = sorted(files)
    problems = check(files)
    for problem in problems:
        print(problem)
    if problems:
        print("%d broken link(s) or mention(s) in %d file(s) checked" %
              (len(problems), len(files)))
        return 1
    print("%d file(s): every relative link and mentioned path resolves" %
          len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
