#!/usr/bin/env python3
"""The link checker of tools/check_doc_links.py on made-up trees: each case
is a set of files and the broken links and mentioned paths the checker must
report in them (file and line), no more and no fewer."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_doc_links  # noqa: E402

# (name, {path: text}, the file checked, expected "file:line" of each break)
CASES = [
    ("a file and an image that exist",
     {"README.md": "[a](docs/a.md) ![p](docs/p.png)\n", "docs/a.md": "# A\n",
      "docs/p.png": ""}, "README.md", []),
    ("a missing file",
     {"README.md": "ok\n[a](docs/missing.md)\n"}, "README.md", ["README.md:2"]),
    ("a missing image",
     {"docs/a.md": "![plot](plot.png)\n"}, "docs/a.md", ["docs/a.md:1"]),
    ("relative to the file's own folder",
     {"docs/a.md": "[b](b.md) [r](../README.md) [x](docs/b.md)\n",
      "docs/b.md": "", "README.md": ""}, "docs/a.md", ["docs/a.md:1"]),
    ("a folder exists",
     {"README.md": "[t](tests/) [u](nowhere/)\n", "tests/x": ""},
     "README.md", ["README.md:1"]),
    ("an anchor into another file",
     {"README.md": "[ok](docs/a.md#the-hosts-contract)\n"
                   "[bad](docs/a.md#no-such-heading)\n",
      "docs/a.md": "# The host's contract\n"}, "README.md", ["README.md:2"]),
    ("an anchor into the file itself, with code and a repeated heading",
     {"a.md": "# Using `find_package`, pkg-config & dlopen\n## Notes\n"
              "## Notes\n[1](#using-find_package-pkg-config--dlopen)\n"
              "[2](#notes-1)\n[3](#notes-2)\n"}, "a.md", ["a.md:6"]),
    ("links in code are not links",
     {"a.md": "```sh\n[x](missing.md)\n```\n`[y](missing.md)`\n"
              "~~~\n![z](missing.png)\n~~~\n[w](missing.md)\n"},
     "a.md", ["a.md:8"]),
    ("external links and mail are not checked",
     {"a.md": "[w](https://example.org/x) [m](mailto:a@b.c)\n"}, "a.md", []),
    ("reference links and HTML",
     {"a.md": "[r]: missing.md\n<img src=\"gone.png\">\n"
              "<a href=\"a.md\">self</a>\n"}, "a.md", ["a.md:1", "a.md:2"]),
    ("a link out of the tree",
     {"a.md": "[up](../outside.md)\n"}, "a.md", ["a.md:1"]),
    ("paths mentioned in prose, inline code and code blocks",
     {"a.md": "See src/k.h and `src/gone.h`.\n```sh\npython3 tools/old.py\n"
              "bash tools/ci/10-x.sh\n```\nsrc/ and src/none/\n",
      "src/k.h": "", "tools/ci/10-x.sh": ""},
     "a.md", ["a.md:1", "a.md:3", "a.md:6"]),
    ("mentions that are not the tree's paths",
     {"a.md": "/usr/lib/src/x $PWD/src/y ~/src/z ./src/w build/src/v "
              "lib/cmake/blockdsp/ https://example.org/src/u and/or\n",
      "src/k.h": "", "build/x": ""}, "a.md", []),
    ("a mention from the file's own folder",
     {"tests/README.md": "python/t.py and python/gone.py\n",
      "tests/python/t.py": "", "python/m.py": ""},
     "tests/README.md", ["tests/README.md:1"]),
    ("escaped spaces and titles",
     {"a.md": "[s](my%20file.md \"title\") [t](<my file.md>)\n"
              "[u](<my gone.md>) [v](my%20gone.md 'title')\n",
      "my file.md": ""}, "a.md", ["a.md:2", "a.md:2"]),
]


class CheckDocLinks(unittest.TestCase):
    def test_cases(self):
        for name, files, checked, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                root = Path(d).resolve() / "tree"
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text, encoding="utf-8")
                (Path(d) / "outside.md").write_text("", encoding="utf-8")
                problems = check_doc_links.check([root / checked], root)
                where = [":".join(p.split(":")[:2]) for p in problems]
                self.assertEqual(where, expected, problems)


if __name__ == "__main__":
    unittest.main()
