#!/usr/bin/env python3
"""Turns the typing game's snippet file into a C++ include, refusing a snippet the game could
not be played with. Usage: gen_typing_snippets.py SOURCE OUTPUT

With --table it turns the other games' content tables (records of typed fields) into the
braced rows of a C++ list. Usage: gen_typing_snippets.py --table SOURCE OUTPUT

A table file names its fields once, in the order of the C++ record, then gives its records:
    #! fields: title lines:list bugLine:int explanation
    @@ 1
    title: Off By One
    lines:
    | def find_max(arr):
    |
    bugLine: 2
A field is text (the rest of its line), int, list (one "| " line per item; "|" alone is an
empty item) or block (the same lines, joined by line feeds). Every field must be given once."""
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


TABLE_KINDS = ("text", "int", "list", "block")


def c_literal(text):
    # UTF-8 source text: only what C++ reads specially is escaped.
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("?", "\\?") + '"'


def table_value(no, name, kind, raw, items):
    if kind == "int":
        if not raw.lstrip("-").isdigit():
            fail(no, f"{name}: {raw!r} is not a whole number")
        return raw
    if kind == "text":
        return c_literal(raw)
    if kind == "list":
        return "{" + ", ".join(c_literal(i) for i in items) + "}"
    return c_literal("\n".join(items))


def table_main(source, output):
    global SOURCE
    SOURCE = source
    with open(source, encoding="utf-8", newline="") as f:
        text = f.read()
    fields = None  # [(name, kind)]
    records = []   # (line, {name: (line, raw, items)})
    open_block = None
    for no, line in enumerate(text.split("\n"), 1):
        if "\r" in line or "\t" in line:
            fail(no, "a tab or a carriage return")
        if line != line.rstrip(" "):
            fail(no, "trailing space")
        if line.startswith("#! fields:"):
            fields = []
            for field in line[len("#! fields:"):].split():
                name, _, kind = field.partition(":")
                kind = kind or "text"
                if kind not in TABLE_KINDS:
                    fail(no, f"{field}: the kinds are {', '.join(TABLE_KINDS)}")
                fields.append((name, kind))
            continue
        if line.startswith("#") or not line:
            open_block = None  # a blank line closes a block: its empty items are "|"
            continue
        if line.startswith("@@"):
            if fields is None:
                fail(no, "a record before the '#! fields:' line")
            records.append((no, {}))
            open_block = None
            continue
        if not records:
            fail(no, "text before the first record")
        values = records[-1][1]
        if line == "|" or line.startswith("| "):
            if open_block is None:
                fail(no, "an item line outside a list or block field")
            open_block.append(line[2:])
            continue
        name, sep, rest = line.partition(":")
        kinds = dict(fields)
        if not sep or name not in kinds:
            fail(no, f"{line!r} is no field of this table")
        if name in values:
            fail(no, f"{name} given twice")
        kind = kinds[name]
        if kind in ("list", "block"):
            if rest.strip():
                fail(no, f"{name}: its items follow on '| ' lines")
            open_block = []
            values[name] = (no, "", open_block)
        else:
            if not rest.startswith(" ") or not rest.strip():
                fail(no, f"{name}: 'name: value'")
            open_block = None
            values[name] = (no, rest[1:], None)
    if not records:
        fail(1, "no records")
    out = [f"// Generated from {source.split('/')[-1]} by scripts/gen_typing_snippets.py; do not edit."]
    for no, values in records:
        cells = []
        for name, kind in fields:
            if name not in values:
                fail(no, f"the record lacks {name}")
            line_no, raw, items = values[name]
            cells.append(table_value(line_no, name, kind, raw, items))
        out.append("    {" + ", ".join(cells) + "},")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--table":
        table_main(sys.argv[2], sys.argv[3])
    else:
        main()
