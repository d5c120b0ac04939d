#!/usr/bin/env python3
"""Turns the typing game's snippet file into a C++ include, refusing a snippet the game could
not be played with. Usage: gen_typing_snippets.py SOURCE OUTPUT"""
import sys

LEVELS = (1, 2, 3)


def fail(line_no, message):
    sys.exit(f"{SOURCE}:{line_no}: {message}")


def parse(text):
    snippets = []  # (line, language, level, title, [code lines])
    for no, line in enumerate(text.split("\n"), 1):
        if line.startswith("@@"):
            parts = [p.strip() for p in line[2:].split("|")]
            if len(parts) != 3 or not all(parts):
                fail(no, "a header is '@@ language | level | title'")
            language, level, title = parts
            if not level.isdigit() or int(level) not in LEVELS:
                fail(no, f"level {level!r} is not 1, 2 or 3")
            snippets.append((no, language, int(level), title, []))
        elif snippets:
            snippets[-1][4].append(line)
        elif line.strip() and not line.startswith("#"):
            fail(no, "text before the first header")
    return snippets


def check(no, language, title, code):
    where = f"{language} {title!r}"
    lines = code.split("\n")
    if not 2 <= len(lines) <= 16:
        fail(no, f"{where}: {len(lines)} lines, not 2 to 16")
    if not 40 <= len(code) <= 257:
        fail(no, f"{where}: {len(code)} characters, not 40 to 257")
    for ch in code:
        if ch != "\n" and not " " <= ch <= "~":
            fail(no, f"{where}: {ch!r} is not printable ASCII")
    if code != code.strip():
        fail(no, f"{where}: leading or trailing white space")
    for line in lines:
        if line != line.rstrip():
            fail(no, f"{where}: trailing space on {line!r}")


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("?", "\\?") + '"'


def main():
    global SOURCE
    SOURCE, output = sys.argv[1], sys.argv[2]
    # newline="": a carriage return must reach the checks, not be read as a line break.
    with open(SOURCE, encoding="latin-1", newline="") as f:  # the checks name a non-ASCII byte
        text = f.read()
    seen_languages = []
    rows = []
    for no, language, level, title, body in parse(text):
        while body and not body[-1].strip():
            body.pop()
        code = "\n".join(body)
        check(no, language, title, code)
        if language in seen_languages and seen_languages[-1] != language:
            fail(no, f"{language} appears again after another language")
        if language not in seen_languages:
            seen_languages.append(language)
        elif rows[-1][1] > level:
            fail(no, f"{language} {title!r}: levels must ascend")
        rows.append((language, level, title, code))
    out = ["// Generated from typing_snippets.txt by scripts/gen_typing_snippets.py; do not edit."]
    for language, level, title, code in rows:
        out.append(f"    {{{literal(language)}, {level}, {literal(title)}, {literal(code)}}},")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
