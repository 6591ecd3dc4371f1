#!/usr/bin/env python3
"""quickstarts.py MARKDOWN OUTDIR: a document's examples, as a reader would type them in.

A fenced block right after a line that names a file in backticks and a colon
("`hello.cpp`:") is that file; a fenced block without a language that follows
is the commands the reader runs. Each section (## or ###) that shows a file
becomes a folder OUTDIR/NN-slug holding every file shown so far in the
document (a later section builds on the earlier files) and, where the
section shows commands, commands.sh.
Prints one folder a line.
"""
import os
import re
import sys


def sections(lines):
    heading, body = "start", []
    for line in lines:
        if re.match(r"^#{2,3} ", line):
            yield heading, body
            heading, body = line.lstrip("#").strip(), []
        else:
            body.append(line)
    yield heading, body


def blocks(body):
    """(file name or None, language, text) for each fenced block."""
    previous = ""
    i = 0
    while i < len(body):
        line = body[i]
        fence = re.match(r"^```(\w*)\s*$", line)
        if fence:
            end = i + 1
            while end < len(body) and not body[end].startswith("```"):
                end += 1
            named = re.match(r"^`([\w.+-]+)`:\s*$", previous)
            yield (named.group(1) if named else None), fence.group(1), "".join(body[i + 1:end])
            i = end + 1
            previous = ""
            continue
        if line.strip():
            previous = line.strip()
        i += 1


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: quickstarts.py MARKDOWN OUTDIR")
    with open(sys.argv[1], encoding="utf-8") as document:
        lines = document.readlines()
    files = {}
    made = 0
    for number, (heading, body) in enumerate(sections(lines)):
        commands = []
        shows_a_file = False
        for name, language, text in blocks(body):
            if name:
                files[name] = text
                shows_a_file = True
            elif not language and shows_a_file:
                commands.append(text)
        if not shows_a_file:
            continue
        slug = re.sub(r"[^a-z0-9]+", "-", heading.lower()).strip("-")
        folder = os.path.join(sys.argv[2], "%02d-%s" % (number, slug))
        os.makedirs(folder, exist_ok=True)
        for name, text in files.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
                out.write(text)
        if commands:
            with open(os.path.join(folder, "commands.sh"), "w", encoding="utf-8") as out:
                out.write("set -e\n" + "".join(commands))
        print(folder)
        made += 1
    if made == 0:
        sys.exit("quickstarts.py: %s shows no files" % sys.argv[1])


if __name__ == "__main__":
    main()
