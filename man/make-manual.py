#!/usr/bin/python3
"""make-manual.py README OUTPUT: writes the user manual, one self-contained HTML file, from the part of
the README between the marker lines "<!-- user manual begins -->" and "<!-- user manual ends -->". Pictures
the part shows are put into the page itself, so the manual is one file wherever it is installed."""

import base64
import html
import mimetypes
import os
import re
import sys

import markdown

BEGIN = "<!-- user manual begins -->"
END = "<!-- user manual ends -->"

STYLE = """
body { font-family: sans-serif; line-height: 1.45; max-width: 60em; margin: 1em auto; padding: 0 1em; }
code, pre { font-family: monospace; background: #f3f3f3; }
pre { padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; }
img { max-width: 100%; }
nav.toc ul { list-style: none; padding-left: 1.2em; }
"""


def fail(message):
    sys.stderr.write("make-manual: %s\n" % message)
    sys.exit(1)


def embed_pictures(text, folder):
    def data_uri(match):
        alt, path = match.group(1), match.group(2)
        if re.match(r"^[a-z]+:", path):
            return match.group(0)
        full = os.path.join(folder, path)
        try:
            with open(full, "rb") as picture:
                data = base64.b64encode(picture.read()).decode("ascii")
        except OSError as error:
            fail("%s: %s" % (full, error.strerror))
        kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
        return "![%s](data:%s;base64,%s)" % (alt, kind, data)

    return re.sub(r"!\[([^\]]*)\]\(([^)\s]+)\)", data_uri, text)


def main():
    if len(sys.argv) != 3:
        fail("usage: make-manual.py README OUTPUT")
    readme, output = sys.argv[1], sys.argv[2]
    with open(readme, encoding="utf-8") as source:
        text = source.read()
    # A marker is a line of its own; the README may name the markers in its text.
    begins = [m.end() for m in re.finditer("^" + re.escape(BEGIN) + "$", text, re.MULTILINE)]
    ends = [m.start() for m in re.finditer("^" + re.escape(END) + "$", text, re.MULTILINE)]
    if len(begins) != 1 or len(ends) != 1 or begins[0] > ends[0]:
        fail("%s must hold the marker lines %s and %s once each, in this order" % (readme, BEGIN, END))
    part = text[begins[0]:ends[0]]
    title = "Vellcrest"
    heading = re.search(r"^# (.+)$", text, re.MULTILINE)
    if heading:
        title = heading.group(1).strip()
    part = embed_pictures(part, os.path.dirname(os.path.abspath(readme)))

    converter = markdown.Markdown(extensions=["tables", "fenced_code", "sane_lists", "toc"],
                                  extension_configs={"toc": {"toc_depth": "2-3"}})
    body = converter.convert(part)
    page = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title} user manual</title>
<style>{style}</style>
</head>
<body>
<h1>{title} user manual</h1>
<nav class="toc">
{toc}
</nav>
{body}
</body>
</html>
""".format(title=html.escape(title), style=STYLE, toc=converter.toc, body=body)
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as target:
        target.write(page)
    os.replace(temporary, output)


main()
