#!/usr/bin/env python3
"""Writes the plugin's help for the Xojo IDE, flat files in one folder:

  make-help.py OUT_DIR VERSION

  index.html        the version, the contents: classes, modules, examples
  <Class>.html      one page per class and module, in the layout of Xojo's
                    language reference: a summary of its members, then each
                    declaration (with an anchor), what it does, its examples
  using.html        what holds for every call (failures, masks, files, ...)
  <example>.html    the examples of docs/examples, linked from the entries
                    they use
  notices.html      THIRD-PARTY-NOTICES.md
  help.css          the stylesheet; nothing is fetched from the network

Made from docs/API.md (every registered declaration with its meaning),
docs/examples/*.md and THIRD-PARTY-NOTICES.md; Markdown through cmark-gfm.
The IDE recognises no sub folder inside Help, so there is none.
"""
import html
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = ["Properties", "Methods", "Events", "Constants", "Shared methods"]
# Kinds whose names an example's code shows when it uses them.
CALLED_KINDS = {"Methods", "Events", "Shared methods"}

STYLE = """\
body { font-family: -apple-system, "Segoe UI", Helvetica, Arial, sans-serif;
       font-size: 15px; line-height: 1.45; color: #222; background: #fff;
       max-width: 60em; margin: 0 auto; padding: 1em 1.5em 3em; }
h1 { font-size: 1.8em; margin-bottom: 0.2em; }
h1 .kind { font-size: 0.55em; font-weight: normal; color: #666; margin-left: 0.5em; }
h2 { font-size: 1.35em; border-bottom: 1px solid #ddd; padding-bottom: 0.2em; margin-top: 1.8em; }
h3 { font-size: 1.1em; margin: 1.6em 0 0.3em; }
a { color: #0b5cad; text-decoration: none; }
a:hover { text-decoration: underline; }
code, pre { font-family: Menlo, Consolas, "DejaVu Sans Mono", monospace; font-size: 0.92em; }
code { background: #f3f3f3; padding: 0.05em 0.25em; border-radius: 3px; }
pre { background: #f6f6f6; border: 1px solid #e2e2e2; padding: 0.6em 0.8em; overflow-x: auto; }
pre code { background: none; padding: 0; }
pre.declaration { background: #eef4fb; border-color: #c9dbef; white-space: pre-wrap; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #ddd; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #f3f3f3; }
nav.top { font-size: 0.9em; margin-bottom: 1em; }
p.access, p.examples { color: #555; font-size: 0.93em; margin: 0.2em 0; }
.entry { margin-bottom: 1.2em; }
"""


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def markdown(text):
    """Markdown to HTML (GitHub tables); links to .md files go to .html."""
    text = re.sub(r"\]\(([A-Za-z0-9_-]+)\.md(#[^)]*)?\)", r"](\1.html\2)", text)
    return subprocess.run(["cmark-gfm", "-e", "table", "--unsafe"], input=text, capture_output=True,
                          text=True, check=True).stdout


def page(title, body, nav=True):
    top = '<nav class="top"><a href="index.html">PNGZUX</a></nav>\n' if nav else ""
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{html.escape(title)}</title>\n"
            "<link rel=\"stylesheet\" href=\"help.css\">\n</head>\n<body>\n"
            f"{top}{body}</body>\n</html>\n")


def name_of(declaration):
    match = re.match(r"[A-Za-z_][A-Za-z0-9_]*", declaration)
    return match.group(0) if match else declaration


class Entry:
    def __init__(self, kind, declaration, access, meaning):
        self.kind, self.declaration, self.access, self.meaning = kind, declaration, access, meaning
        self.name = name_of(declaration)
        self.anchor = ""
        self.examples = []


class Owner:
    """A class or a module of docs/API.md."""

    def __init__(self, heading):
        self.kind, self.name = heading.split(" ", 1)  # "Class PNGWriterZUX"
        self.description = []
        self.entries = []


def parse_api(text):
    """The notes for every call, and the classes and modules."""
    preamble, owners, owner, kind = [], [], None, None
    for line in text.splitlines():
        if line.startswith("## "):
            owner, kind = Owner(line[3:]), None
            owners.append(owner)
        elif owner is None:
            preamble.append(line)
        elif line.startswith("### "):
            kind = line[4:]
        elif kind and line.startswith("- `"):
            match = re.match(r"- `([^`]*)`(?: \(([^)]*)\))? — (.*)$", line)
            if not match:
                sys.exit(f"make-help: an entry without its meaning: {line}")
            owner.entries.append(Entry(kind, match.group(1), match.group(2), match.group(3)))
        elif kind is None:
            owner.description.append(line)
    for owner in owners:
        seen = {}
        for entry in owner.entries:
            seen[entry.name] = seen.get(entry.name, 0) + 1
            entry.anchor = entry.name if seen[entry.name] == 1 else f"{entry.name}-{seen[entry.name]}"
    return notes_for_users(preamble), owners


def notes_for_users(preamble):
    """The preamble's list, less what it says about the Markdown file itself
    and the repository."""
    bullets, current = [], None
    for line in preamble:
        if line.startswith("- "):
            current = [line[2:]]
            bullets.append(current)
        elif current is not None and line.startswith("  "):
            current.append(line.strip())
        else:
            current = None
    kept = []
    for bullet in bullets:
        text = " ".join(bullet)
        if "tests/" in text or "`### `" in text:
            continue
        text = re.sub(r"\s*\((?:figures: )?`docs/[^`]*`\)", "", text)
        kept.append(text)
    return kept


def inline(text, links):
    """A meaning's Markdown (code spans, emphasis) as HTML; a code span that
    names a class, a module or an entry of the page links to it."""
    out = []
    for i, part in enumerate(re.split(r"(`[^`]*`)", text)):
        if i % 2:
            code = part[1:-1]
            target = links.get(code) or links.get(code.split(".")[0] if "." in code else "")
            if "." in code and code.split(".")[0] in links and code.split(".")[1]:
                target = links[code.split(".")[0]].split("#")[0] + "#" + code.split(".")[1]
            escaped = f"<code>{html.escape(code)}</code>"
            out.append(f'<a href="{target}">{escaped}</a>' if target else escaped)
        else:
            escaped = html.escape(part, quote=False)
            out.append(re.sub(r"\*([^*]+)\*", r"<em>\1</em>", escaped))
    return "".join(out)


class Example:
    def __init__(self, path, what):
        self.base = os.path.splitext(os.path.basename(path))[0]
        self.text = read(path)
        self.title = self.text.splitlines()[0].lstrip("# ").strip()
        self.what = what
        self.code = "\n".join(re.findall(r"```xojo\n(.*?)```", self.text, flags=re.S))

    def uses(self, entry, owner):
        if entry.kind not in CALLED_KINDS:
            return False
        if owner.kind == "Module" and owner.name == "PNGGlobalsZUX":
            return re.search(rf"\b{entry.name}\s*\(", self.code) is not None
        return re.search(rf"\.{entry.name}\b", self.code) is not None


def read_examples():
    """The examples in the order and with the words of their README table."""
    examples = []
    for line in read(os.path.join(ROOT, "docs/examples/README.md")).splitlines():
        match = re.match(r"\| \[[^\]]*\]\(([A-Za-z0-9_-]+\.md)\) \| (.*) \|$", line)
        if match:
            examples.append(Example(os.path.join(ROOT, "docs/examples", match.group(1)), match.group(2)))
    return examples


def owner_page(owner, owners, examples):
    links = {o.name: f"{o.name}.html" for o in owners}
    links.update({e.name: f"#{e.anchor}" for e in owner.entries if e.name not in links})
    body = [f'<h1>{owner.name}<span class="kind">{owner.kind}</span></h1>\n']
    body.append(markdown("\n".join(owner.description)))
    if owner.kind == "Module":
        body.append("<p>Its methods are global: call them by name"
                    + (", on a FolderItem" if "Folderitem" in owner.name else "") + ".</p>\n")
    for kind in KINDS:
        entries = [e for e in owner.entries if e.kind == kind]
        if not entries:
            continue
        body.append(f"<h2>{kind}</h2>\n<table>\n<tr><th>Name</th><th>Declaration</th></tr>\n")
        for e in entries:
            body.append(f'<tr><td><a href="#{e.anchor}">{html.escape(e.name)}</a></td>'
                        f"<td><code>{html.escape(e.declaration)}</code></td></tr>\n")
        body.append("</table>\n")
    for kind in KINDS:
        entries = [e for e in owner.entries if e.kind == kind]
        if not entries:
            continue
        body.append(f'<h2 id="{kind.lower().replace(" ", "-")}-detail">{kind}: details</h2>\n')
        for e in entries:
            body.append(f'<div class="entry">\n<h3 id="{e.anchor}">{html.escape(e.name)}</h3>\n')
            body.append(f'<pre class="declaration"><code>{html.escape(e.declaration)}</code></pre>\n')
            if e.access:
                how = {"standard": "the host reads and writes its value itself",
                       "getter-setter": "read and written through the plugin"}.get(e.access, e.access)
                body.append(f'<p class="access">Property: {html.escape(how)}.</p>\n')
            body.append(f"<p>{inline(e.meaning, links)}</p>\n")
            used = [x for x in examples if x.uses(e, owner)]
            if used:
                body.append('<p class="examples">Examples: ' + ", ".join(
                    f'<a href="{x.base}.html">{html.escape(x.title)}</a>' for x in used) + "</p>\n")
            body.append("</div>\n")
    return page(f"{owner.name} — PNGZUX", "".join(body))


def index_page(version, owners, examples):
    def first_sentence(owner):
        text = " ".join(line.strip() for line in owner.description if line.strip())
        return text.split(". ")[0].rstrip(".") + "." if text else ""

    links = {o.name: f"{o.name}.html" for o in owners}
    body = [f"<h1>PNGZUX {html.escape(version)}</h1>\n",
            f'<p>Version {html.escape(version)}. Full control over PNG files from Xojo, through libpng: '
            "a step-by-step writer and reader, one-call loading and saving, rows in memory blocks, "
            "palettes with transparency, gamma, sRGB, ICC profiles, resolution, text and the "
            "CgBI variant of iOS.</p>\n",
            '<h2 id="contents">Contents</h2>\n']
    for kind, heading in (("Class", "Classes"), ("Module", "Modules")):
        body.append(f"<h3>{heading}</h3>\n<ul>\n")
        for o in owners:
            if o.kind == kind:
                body.append(f'<li><a href="{o.name}.html">{o.name}</a> — '
                            f"{inline(first_sentence(o), links)}</li>\n")
        body.append("</ul>\n")
    body.append('<h3>Using PNGZUX</h3>\n<ul>\n<li><a href="using.html">What holds for every call</a>'
                " — failures and events, files, masks, alpha, pictures by platform, gamma.</li>\n</ul>\n")
    body.append('<h3 id="examples">Examples</h3>\n<ul>\n')
    for x in examples:
        body.append(f'<li><a href="{x.base}.html">{html.escape(x.title)}</a> — {inline(x.what, links)}</li>\n')
    body.append("</ul>\n")
    body.append('<h3>About</h3>\n<ul>\n<li><a href="notices.html">Third-party notices</a> — the '
                "libraries inside PNGZUX and their licences.</li>\n</ul>\n")
    return page(f"PNGZUX {version}", "".join(body), nav=False)


def using_page(notes, owners):
    links = {o.name: f"{o.name}.html" for o in owners}
    items = "".join(f"<li>{inline(note, links)}</li>\n" for note in notes)
    return page("Using PNGZUX", f"<h1>Using PNGZUX</h1>\n<ul>\n{items}</ul>\n")


def example_page(example):
    return page(f"{example.title} — PNGZUX", markdown(example.text))


def notices_page():
    return page("Third-party notices — PNGZUX", markdown(read(os.path.join(ROOT, "THIRD-PARTY-NOTICES.md"))))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-help.py OUT_DIR VERSION")
    out, version = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    notes, owners = parse_api(read(os.path.join(ROOT, "docs/API.md")))
    examples = read_examples()
    files = {"index.html": index_page(version, owners, examples), "using.html": using_page(notes, owners),
             "notices.html": notices_page(), "help.css": STYLE}
    for owner in owners:
        files[f"{owner.name}.html"] = owner_page(owner, owners, examples)
    for x in examples:
        files[f"{x.base}.html"] = example_page(x)
    for name, text in files.items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
