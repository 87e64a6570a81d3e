#!/usr/bin/env python3
"""Writes the manual as one HTML page with its pictures, for the packages.

usage: manual-html.py MANUAL.md OUTDIR VERSION
Pictures the manual shows or links are copied beside the page; links to documents the
packages do not carry keep their text and lose the link.
"""
import html
import os
import re
import shutil
import sys

import markdown

STYLE = """body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
img { max-width: 100%; }
code { background: #f2f2f2; padding: 0 0.2em; }"""


def main():
    source, outdir, version = sys.argv[1:4]
    base = os.path.dirname(os.path.abspath(source))
    with open(source, encoding="utf-8") as f:
        text = f.read()

    def local(match):
        label, target = match.group(1), match.group(2)
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            return match.group(0)
        path = os.path.normpath(os.path.join(base, target))
        if target.endswith(".png") and os.path.isfile(path):
            os.makedirs(os.path.join(outdir, os.path.dirname(target)), exist_ok=True)
            shutil.copyfile(path, os.path.join(outdir, target))
            return match.group(0)
        return label

    text = re.sub(r"!?\[([^\]]*)\]\(([^)\s]+)\)", local, text)
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"], output_format="html")
    title = "Tarvik %s manual" % version
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "manual.html"), "w", encoding="utf-8", newline="\n") as f:
        f.write('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n')
        f.write("<title>%s</title>\n<style>\n%s\n</style>\n</head>\n<body>\n" % (html.escape(title), STYLE))
        f.write(body)
        f.write("\n</body>\n</html>\n")


if __name__ == "__main__":
    main()
