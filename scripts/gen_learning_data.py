#!/usr/bin/env python3
"""Turns the learning hub's lesson files (YAML) into C++ constant tables, refusing a file whose
content breaks the lesson rules, with the file and line of the fault.

Usage: gen_learning_data.py OUTPUT_DIR FILE.yaml...

All files are read together, because ids and titles are unique over the whole catalogue and a
level may name a concept or list of another file. Each FILE.yaml becomes OUTPUT_DIR/FILE.cpp,
rewritten only when its text changes, so an edit of one file recompiles that file alone.

A file holds `lists:` (name and member ids), `concepts:` (id, title, subtitle, lessons) and, in
the file of the levels, `levels:` (index, title, subtitle, description, color, emoji, leading,
appended). A lesson is language, explanation, keyPoints and codeExample."""
import os
import re
import sys

import yaml

LANGUAGES = ("python", "javascript", "dart", "php", "go", "sql", "java", "typescript", "bash", "general")
ID = re.compile(r"^[a-z_]+$")
LIST_NAME = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")
COLOR = re.compile(r"^0x[0-9A-Fa-f]{8}$")

EXPLANATION_CHARS = (30, 550)
KEY_POINTS = (3, 8)
LANGUAGES_PER_CONCEPT = (1, 6)
CODE_MAX_LINES = 132
CODE_MAX_CHARS = 4400


class DataError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


class Where(dict):
    """A mapping that remembers its own line and each value's line and scalar style."""
    line = 0

    def __init__(self):
        super().__init__()
        self.lines = {}
        self.styles = {}


class WhereList(list):
    line = 0

    def __init__(self):
        super().__init__()
        self.lines = []


class _Loader(yaml.SafeLoader):
    pass


def _mapping(loader, node):
    loader.flatten_mapping(node)
    out = Where()
    out.line = node.start_mark.line + 1
    for key_node, value_node in node.value:
        key = loader.construct_object(key_node, deep=True)
        if key in out:
            raise yaml.MarkedYAMLError(problem=f"{key!r} is given twice", problem_mark=key_node.start_mark)
        out[key] = loader.construct_object(value_node, deep=True)
        out.lines[key] = key_node.start_mark.line + 1
        out.styles[key] = getattr(value_node, "style", None)
    return out


def _sequence(loader, node):
    out = WhereList()
    out.line = node.start_mark.line + 1
    for item in node.value:
        out.append(loader.construct_object(item, deep=True))
        out.lines.append(item.start_mark.line + 1)
    return out


_Loader.add_constructor("tag:yaml.org,2002:map", _mapping)
_Loader.add_constructor("tag:yaml.org,2002:seq", _sequence)


class DataFile:
    def __init__(self, path):
        self.path = path
        self.stem = os.path.splitext(os.path.basename(path))[0]
        with open(path, "rb") as f:
            raw = f.read()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            raise DataError(path, raw[: e.start].count(b"\n") + 1, "not UTF-8")
        if "\r" in text:
            raise DataError(path, text[: text.index("\r")].count("\n") + 1, "a carriage return (the files use LF line breaks)")
        try:
            self.root = yaml.load(text, Loader=_Loader)
        except yaml.MarkedYAMLError as e:
            mark = e.problem_mark or e.context_mark
            raise DataError(path, mark.line + 1 if mark else 1, e.problem or str(e))
        if not isinstance(self.root, Where):
            raise DataError(path, 1, "the file is not a mapping of levels, lists and concepts")
        self.concepts = []  # Where records, in file order
        self.lists = []  # (name, [ids], Where)
        self.levels = []

    def fail(self, line, message):
        raise DataError(self.path, line, message)


def _keys(data, record, required, what):
    for key in record:
        if key not in required:
            data.fail(record.lines[key], f"{what}: unknown field {key!r}")
    for key in required:
        if key not in record:
            data.fail(record.line, f"{what}: the field {key!r} is missing")


def _text(data, record, key, what, allow_empty=False):
    value = record[key]
    if not isinstance(value, str):
        data.fail(record.lines[key], f"{what}: {key} is not a text")
    if not allow_empty and not value.strip():
        data.fail(record.lines[key], f"{what}: {key} is empty")
    return value


def _line_in(record, key, offset):
    """The file line of line `offset` of a block scalar (its text starts on the line below its key)."""
    base = record.lines[key]
    return base + 1 + offset if record.styles.get(key) in ("|", ">") else base


def _check_lesson(data, lesson, what):
    _keys(data, lesson, ("language", "explanation", "keyPoints", "codeExample"), what)
    explanation = _text(data, lesson, "explanation", what)
    if not EXPLANATION_CHARS[0] <= len(explanation) <= EXPLANATION_CHARS[1]:
        data.fail(lesson.lines["explanation"],
                  f"{what}: the explanation has {len(explanation)} characters, not {EXPLANATION_CHARS[0]} to {EXPLANATION_CHARS[1]}")
    points = lesson["keyPoints"]
    if not isinstance(points, list):
        data.fail(lesson.lines["keyPoints"], f"{what}: keyPoints is not a list")
    if not KEY_POINTS[0] <= len(points) <= KEY_POINTS[1]:
        data.fail(lesson.lines["keyPoints"], f"{what}: {len(points)} key points, not {KEY_POINTS[0]} to {KEY_POINTS[1]}")
    for i, point in enumerate(points):
        if not isinstance(point, str) or not point.strip():
            data.fail(points.lines[i], f"{what}: key point {i + 1} is not a text")
        if "\n" in point:
            data.fail(points.lines[i], f"{what}: key point {i + 1} holds a line break")
    code = _text(data, lesson, "codeExample", what)
    for no, line in enumerate(code.split("\n")):
        if "\t" in line:
            data.fail(_line_in(lesson, "codeExample", no), f"{what}: a tab in the code example (indent with spaces)")
    if code.endswith("\n"):
        data.fail(lesson.lines["codeExample"], f"{what}: the code example ends with a line break (write it as |-)")
    lines = code.count("\n") + 1
    if lines > CODE_MAX_LINES:
        data.fail(lesson.lines["codeExample"], f"{what}: the code example has {lines} lines, more than {CODE_MAX_LINES}")
    if len(code) > CODE_MAX_CHARS:
        data.fail(lesson.lines["codeExample"], f"{what}: the code example has {len(code)} characters, more than {CODE_MAX_CHARS}")


def _check_concept(data, concept):
    what = "a concept"
    if not isinstance(concept, Where):
        data.fail(data.root.lines["concepts"], "a concept is not a mapping")
    _keys(data, concept, ("id", "title", "subtitle", "lessons"), what)
    cid = _text(data, concept, "id", what)
    if not ID.match(cid):
        data.fail(concept.lines["id"], f"the id {cid!r} is not lower-case letters and underscores")
    what = f"concept {cid!r}"
    _text(data, concept, "title", what)
    _text(data, concept, "subtitle", what)
    lessons = concept["lessons"]
    if not isinstance(lessons, list) or not lessons:
        data.fail(concept.lines["lessons"], f"{what}: no lessons")
    if not LANGUAGES_PER_CONCEPT[0] <= len(lessons) <= LANGUAGES_PER_CONCEPT[1]:
        data.fail(concept.lines["lessons"], f"{what}: {len(lessons)} languages, not {LANGUAGES_PER_CONCEPT[0]} to {LANGUAGES_PER_CONCEPT[1]}")
    seen = set()
    for i, lesson in enumerate(lessons):
        if not isinstance(lesson, Where):
            data.fail(lessons.lines[i], f"{what}: a lesson is not a mapping")
        language = lesson.get("language")
        if language not in LANGUAGES:
            data.fail(lesson.lines.get("language", lesson.line), f"{what}: {language!r} is not one of {', '.join(LANGUAGES)}")
        if language in seen:
            data.fail(lesson.lines["language"], f"{what}: a second {language} lesson")
        seen.add(language)
        _check_lesson(data, lesson, f"{what} ({language})")


def _check_file(data):
    allowed = ("levels", "lists", "concepts")
    for key in data.root:
        if key not in allowed:
            data.fail(data.root.lines[key], f"unknown section {key!r}")
    concepts = data.root.get("concepts") or []
    if not isinstance(concepts, list):
        data.fail(data.root.lines["concepts"], "concepts is not a list")
    for concept in concepts:
        _check_concept(data, concept)
        data.concepts.append(concept)
    lists = data.root.get("lists") or []
    if not isinstance(lists, list):
        data.fail(data.root.lines["lists"], "lists is not a list")
    own = {c["id"]: c for c in data.concepts}
    for entry in lists:
        if not isinstance(entry, Where):
            data.fail(lists.line, "a list is not a mapping")
        _keys(data, entry, ("name", "members"), "a list")
        name = _text(data, entry, "name", "a list")
        if not LIST_NAME.match(name):
            data.fail(entry.lines["name"], f"the list name {name!r} is not an identifier")
        members = entry["members"]
        if not isinstance(members, list) or not members:
            data.fail(entry.lines["members"], f"list {name!r}: no members")
        for i, member in enumerate(members):
            if member not in own:
                data.fail(members.lines[i], f"list {name!r}: {member!r} is not a concept of this file (a missing concept)")
        data.lists.append((name, list(members), entry))
    levels = data.root.get("levels") or []
    if not isinstance(levels, list):
        data.fail(data.root.lines["levels"], "levels is not a list")
    for i, level in enumerate(levels):
        if not isinstance(level, Where):
            data.fail(levels.line, "a level is not a mapping")
        _keys(data, level, ("index", "title", "subtitle", "description", "color", "emoji", "leading", "appended"), "a level")
        if level["index"] != i:
            data.fail(level.lines["index"], f"level {i} has the index {level['index']!r}")
        for key in ("title", "subtitle", "description", "emoji"):
            _text(data, level, key, f"level {i}")
        if not isinstance(level["color"], str) or not COLOR.match(level["color"]):
            data.fail(level.lines["color"], f"level {i}: the colour is not a quoted 0xAARRGGBB text")
        for key in ("leading", "appended"):
            if not isinstance(level[key], list):
                data.fail(level.lines[key], f"level {i}: {key} is not a list")
        for j, cid in enumerate(level["leading"]):
            if cid not in own:
                data.fail(level["leading"].lines[j], f"level {i}: the leading concept {cid!r} is not a concept of this file")
        data.levels.append(level)


def _check_catalogue(files):
    ids, titles, list_names = {}, {}, {}
    for data in files:
        for concept in data.concepts:
            for key, seen in (("id", ids), ("title", titles)):
                value = concept[key]
                if value in seen:
                    other, line = seen[value]
                    data.fail(concept.lines[key], f"the {key} {value!r} is also given at {other.path}:{line}")
                seen[value] = (data, concept.lines[key])
        for name, _, entry in data.lists:
            if name in list_names:
                data.fail(entry.lines["name"], f"a second list named {name!r}")
            list_names[name] = data
    used = set()
    for data in files:
        for _, members, _ in data.lists:
            used.update(members)
        for level in data.levels:
            used.update(level["leading"])
            for j, item in enumerate(level["appended"]):
                if item not in list_names and item not in ids:
                    data.fail(level["appended"].lines[j], f"level {level['index']}: {item!r} names no list and no concept")
                if item in ids:
                    used.add(item)
    for data in files:
        for concept in data.concepts:
            if concept["id"] not in used:
                data.fail(concept.lines["id"], f"concept {concept['id']!r} stands in no list and no level")
    return ids


# --- C++ output ----------------------------------------------------------------------------

def _literal(text):
    """A UTF-16 string view over a literal; the literal stays ASCII through escapes."""
    units = 0
    pieces, current = [], []
    for ch in text:
        code = ord(ch)
        units += 2 if code > 0xFFFF else 1
        if ch == "\\":
            current.append("\\\\")
        elif ch == '"':
            current.append('\\"')
        elif ch == "?":
            current.append("\\?")  # "??=" would read as a trigraph warning
        elif ch == "\n":
            current.append("\\n")
            pieces.append("".join(current))
            current = []
            continue
        elif code < 0x20 or code == 0x7F:
            current.append(f"\\{code:03o}")
        elif code < 0x80:
            current.append(ch)
        elif code <= 0xFFFF:
            current.append(f"\\u{code:04X}")
        else:
            current.append(f"\\U{code:08X}")
    if current or not pieces:
        pieces.append("".join(current))
    body = "\n        ".join(f'u"{p}"' for p in pieces)
    return f"QStringView({body}, {units})"


def _symbol(cid):
    return f"concept_{cid}"


def _prefix(stem):
    return "kLd" + "".join(part.capitalize() for part in stem.split("_"))


def _render(data, ids):
    stem, prefix = data.stem, _prefix(data.stem)
    out = [f"// Generated from {os.path.basename(data.path)} by scripts/gen_learning_data.py: edit the YAML file.",
           '#include "domain/data/learning_data.h"', "", "namespace learning {", ""]
    foreign = sorted({item for level in data.levels for item in level["appended"]
                      if item in ids and item not in {c["id"] for c in data.concepts}})
    declared = [c["id"] for c in data.concepts] + foreign
    for cid in declared:
        out.append(f"extern const LearningConcept {_symbol(cid)};")
    out += ["", "namespace {", ""]
    for concept in data.concepts:
        cid = concept["id"]
        for lesson in concept["lessons"]:
            points = ",\n    ".join(_literal(p) for p in lesson["keyPoints"])
            out.append(f"constexpr QStringView {prefix}_{cid}_{lesson['language']}_points[] = {{\n    {points},\n}};")
        rows = []
        for lesson in concept["lessons"]:
            lang = lesson["language"]
            rows.append(f"    {{SupportedLanguage::{lang},\n     {{{_literal(lesson['explanation'])},\n      "
                        f"{prefix}_{cid}_{lang}_points,\n      {_literal(lesson['codeExample'])}}}}},")
        out.append(f"constexpr LanguageLesson {prefix}_{cid}_lessons[] = {{\n" + "\n".join(rows) + "\n};")
        out.append("")
    out += ["} // namespace", ""]
    for concept in data.concepts:
        cid = concept["id"]
        out.append(f"constinit const LearningConcept {_symbol(cid)}{{{_literal(cid)}, {_literal(concept['title'])},\n"
                   f"    {_literal(concept['subtitle'])}, {prefix}_{cid}_lessons}};")
    out.append("")
    for name, members, _ in data.lists:
        refs = ", ".join(f"&{_symbol(m)}" for m in members)
        out.append(f"const ConceptList &{name}() {{\n    static const ConceptList list{{{refs}}};\n    return list;\n}}\n")
    if data.levels:
        out.append("const QList<LearningLevel> &learningLevels() {")
        out.append("    static const QList<LearningLevel> levels = [] {")
        out.append("        QList<LearningLevel> all;")
        out.append(f"        all.reserve({len(data.levels)});")
        for level in data.levels:
            out.append("        {")
            out.append(f"            LearningLevel level{{{level['index']}, {_literal(level['title'])},")
            out.append(f"                {_literal(level['subtitle'])},")
            out.append(f"                {_literal(level['description'])},")
            out.append(f"                {level['color']}u, {_literal(level['emoji'])}, {{}}}};")
            for cid in level["leading"]:
                out.append(f"            level.concepts.append(&{_symbol(cid)});")
            for item in level["appended"]:
                if item in ids:
                    out.append(f"            level.concepts.append(&{_symbol(item)});")
                else:
                    # Copies the references: the named list itself is not shared with the level.
                    out.append(f"            for (const LearningConcept *entry : {item}()) level.concepts.append(entry);")
            out.append("            all.append(std::move(level));")
            out.append("        }")
        out.append("        return all;")
        out.append("    }();")
        out.append("    return levels;")
        out.append("}")
        out.append("")
    out.append("} // namespace learning")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out_dir, paths = argv[1], argv[2:]
    try:
        files = [DataFile(p) for p in paths]
        for data in files:
            _check_file(data)
        ids = _check_catalogue(files)
    except DataError as e:
        sys.exit(str(e))
    os.makedirs(out_dir, exist_ok=True)
    for data in files:
        target = os.path.join(out_dir, data.stem + ".cpp")
        text = _render(data, ids)
        try:
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(target + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main(sys.argv)
