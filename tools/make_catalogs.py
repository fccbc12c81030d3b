#!/usr/bin/env python3
"""Turns the translators' gettext files (po/<language>.po) into the C++ table compiled into
Tallisk (text/catalog.hpp), so that no locale, libintl or file is needed at run time.

    make_catalogs.py OUTPUT.cpp FILE.po...

Fails, naming the file and line, when a message has no translation (or one of its plural
forms has none), is marked fuzzy, names a piece ({path}) its English does not have, or when
the file's Plural-Forms is missing or is not a plain expression of n.
"""

import re
import sys
from pathlib import Path

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
PLURAL_EXPRESSION = re.compile(r"^[n0-9\s()?:%<>=!&|+\-*/]+$")
PIECE = re.compile(r"\{([a-z_]+)\}")


class PoError(Exception):
    pass


def unquote(text, where):
    if len(text) < 2 or not text.startswith('"') or not text.endswith('"'):
        raise PoError(f"{where}: expected a quoted string")
    out, i, body = [], 0, text[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                raise PoError(f"{where}: unknown escape in {text}")
            out.append(ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_po(path):
    """The file's messages: dicts with msgid, msgid_plural, forms, fuzzy, line."""
    messages, current, field = [], None, None

    def finish():
        if current is not None and "msgid" in current:
            messages.append(current)

    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        where = f"{path}:{number}"
        if not line or line.startswith("#~"):
            continue
        if line.startswith("#"):
            if current is not None and "msgid" in current:  # a comment opens the next one
                finish()
                current, field = None, None
            if current is None:
                current = {"fuzzy": False, "forms": {}, "line": number}
            if line.startswith("#,") and any(f.strip() == "fuzzy" for f in line[2:].split(",")):
                current["fuzzy"] = True
            continue
        keyword, _, rest = line.partition(" ")
        if line.startswith('"'):
            if field is None:
                raise PoError(f"{where}: a string continues nothing")
            value = unquote(line, where)
            if isinstance(field, int):
                current["forms"][field] += value
            else:
                current[field] += value
            continue
        if keyword == "msgctxt":
            raise PoError(f"{where}: message contexts are not used by Tallisk")
        if keyword == "msgid":
            if current is not None and "msgid" in current:
                finish()
                current = None
            if current is None:
                current = {"fuzzy": False, "forms": {}, "line": number}
            field = "msgid"
            current["msgid"] = unquote(rest, where)
        elif keyword == "msgid_plural":
            field = "msgid_plural"
            current["msgid_plural"] = unquote(rest, where)
        elif keyword == "msgstr":
            field = 0
            current["forms"][0] = unquote(rest, where)
        elif (m := re.fullmatch(r"msgstr\[(\d+)\]", keyword)):
            field = int(m.group(1))
            current["forms"][field] = unquote(rest, where)
        else:
            raise PoError(f"{where}: cannot read this line")
    finish()
    return messages


def plural_rule(header, path):
    m = re.search(r"^Plural-Forms:\s*nplurals\s*=\s*(\d+)\s*;\s*plural\s*=\s*(.+?);?\s*$",
                  header, re.MULTILINE)
    if not m:
        raise PoError(f"{path}: the header has no Plural-Forms")
    count, expression = int(m.group(1)), m.group(2).strip().rstrip(";")
    if not PLURAL_EXPRESSION.match(expression) or count < 1:
        raise PoError(f"{path}: Plural-Forms is not a plain expression of n: {expression}")
    return count, expression


def check(messages, plural_count, path):
    problems = []
    for message in messages:
        where = f"{path}:{message['line']}"
        english = message["msgid"]
        forms = [message["forms"].get(i, "") for i in range(max(message["forms"], default=0) + 1)]
        plural = "msgid_plural" in message
        wanted = plural_count if plural else 1
        if message["fuzzy"]:
            problems.append(f"{where}: fuzzy (check the translation and remove the mark)")
        if len(forms) != wanted or any(not form for form in forms):
            problems.append(f"{where}: no translation of {english!r}")
        names = set(PIECE.findall(english)) | set(PIECE.findall(message.get("msgid_plural", "")))
        for form in forms:
            used = set(PIECE.findall(form))
            if not used <= names or (not plural and used != names):
                problems.append(f"{where}: the pieces of {form!r} are not those of {english!r}")
    if problems:
        raise PoError("\n".join(problems))


def cpp_string(text):
    """A C++ literal of `text`: written as it is (the source is UTF-8, as every Tallisk
    file), but for quotes, backslashes and control characters (three-digit octal)."""
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f"\\{ord(c):03o}")
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def catalog_code(language, messages, expression):
    name = re.sub(r"[^a-z0-9]", "_", language.lower())
    entries = sorted(messages, key=lambda m: m["msgid"].encode("utf-8"))
    forms, rows = [], []
    for message in entries:
        first = len(forms)
        these = [message["forms"][i] for i in sorted(message["forms"])]
        forms.extend(these)
        rows.append(f"    {{{cpp_string(message['msgid'])}, "
                    f"{cpp_string(message.get('msgid_plural', ''))}, {first}, {len(these)}}},")
    return name, "\n".join([
        f"std::uint64_t {name}_plural_form(std::uint64_t n) {{",
        f"  return static_cast<std::uint64_t>({expression});",
        "}",
        f"constexpr std::string_view {name}_forms[] = {{",
        *[f"    {cpp_string(form)}," for form in forms],
        "};",
        f"constexpr catalog_entry {name}_entries[] = {{",
        *rows,
        "};",
        "",
    ])


def main(argv):
    if len(argv) < 2:
        sys.exit("usage: make_catalogs.py OUTPUT.cpp FILE.po...")
    output, po_files = Path(argv[0]), [Path(p) for p in argv[1:]]
    parts, catalogs = [], []
    try:
        for path in sorted(po_files):
            language = path.stem
            messages = read_po(path)
            header = next((m for m in messages if m["msgid"] == ""), None)
            if header is None:
                raise PoError(f"{path}: no header")
            messages = [m for m in messages if m["msgid"] != ""]
            plural_count, expression = plural_rule(header["forms"].get(0, ""), path)
            check(messages, plural_count, path)
            name, code = catalog_code(language, messages, expression)
            parts.append(code)
            catalogs.append(f'    {{"{language}", {name}_plural_form, {name}_entries, {name}_forms}},')
    except PoError as problem:
        sys.exit(f"make_catalogs: {problem}")
    body = (["constexpr catalog catalogs[] = {", *catalogs, "};"] if catalogs else [])
    result = "\n".join([
        "// Made by tools/make_catalogs.py from po/*.po when Tallisk is built: edit those.",
        '#include "text/catalog.hpp"',
        "",
        "namespace tallisk {",
        "namespace {",
        "",
        *parts,
        *body,
        "",
        "}  // namespace",
        "",
        "std::span<const catalog> built_in_catalogs() { return "
        + ("catalogs" if catalogs else "{}") + "; }",
        "",
        "}  // namespace tallisk",
        "",
    ])
    if not output.exists() or output.read_text(encoding="utf-8") != result:
        output.write_text(result, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
