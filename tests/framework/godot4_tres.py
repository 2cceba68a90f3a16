#!/usr/bin/python3
"""Checks a Godot 4 SpriteFrames resource (.tres) against the text resource
grammar that Godot's documentation gives ("TSCN file format": a
[gd_resource] heading with load_steps and format=3, [ext_resource] and
[sub_resource] sections with type and string ids, a [resource] section,
each property `name = value` in Godot's Variant syntax), and that every
ExtResource and SubResource names a section defined before it. Prints what
the resource holds, in the lines godot3_frames.gd prints for Godot 3:

    anim NAME SPEED LOOP COUNT
    frame NAME INDEX rx ry rw rh mx my mw mh IMAGE

IMAGE being the texture's path resolved from the resource's folder, as
Godot resolves a relative path. Exits 1 with the first breach.

    godot4_tres.py RESOURCE.tres
"""
import os
import re
import sys

TOKEN = re.compile(r'\s*(?:(?P<string>&?"(?:[^"\\]|\\.)*")|(?P<number>-?\d+(?:\.\d+)?(?:e-?\d+)?)'
                   r'|(?P<word>[A-Za-z_][A-Za-z0-9_]*)|(?P<punct>[\[\]{}(),:]))')


class Breach(Exception):
    pass


class Ref:
    def __init__(self, kind, ident):
        self.kind, self.ident = kind, ident


def tokens(text):
    at = 0
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            return
        m = TOKEN.match(text, at)
        if not m or m.end() == at:
            raise Breach("unexpected text: %r" % text[at:at + 20])
        at = m.end()
        kind = m.lastgroup
        yield kind, m.group(kind)


def unquote(s):
    body = s[2:-1] if s.startswith("&") else s[1:-1]
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), body)


def parse_value(toks, i):
    kind, tok = toks[i]
    if kind == "string":
        return unquote(tok), i + 1
    if kind == "number":
        return float(tok) if "." in tok or "e" in tok else int(tok), i + 1
    if kind == "word":
        if tok in ("true", "false"):
            return tok == "true", i + 1
        if tok == "null":
            return None, i + 1
        if toks[i + 1] != ("punct", "("):
            raise Breach("%s is no value" % tok)
        args, i = [], i + 2
        while toks[i] != ("punct", ")"):
            value, i = parse_value(toks, i)
            args.append(value)
            if toks[i] == ("punct", ","):
                i += 1
            elif toks[i] != ("punct", ")"):
                raise Breach("%s(...) lacks a comma" % tok)
        i += 1
        if tok in ("ExtResource", "SubResource"):
            if len(args) != 1 or not isinstance(args[0], str):
                raise Breach("%s takes one string id in format 3" % tok)
            return Ref(tok, args[0]), i
        if tok == "Rect2" and (len(args) != 4 or not all(isinstance(a, (int, float)) for a in args)):
            raise Breach("Rect2 takes four numbers")
        return (tok, args), i
    if tok == "[":
        items, i = [], i + 1
        while toks[i] != ("punct", "]"):
            value, i = parse_value(toks, i)
            items.append(value)
            if toks[i] == ("punct", ","):
                i += 1
            elif toks[i] != ("punct", "]"):
                raise Breach("an array lacks a comma")
        return items, i + 1
    if tok == "{":
        table, i = {}, i + 1
        while toks[i] != ("punct", "}"):
            if toks[i][0] != "string" or toks[i + 1] != ("punct", ":"):
                raise Breach("a dictionary key must be a string and a colon")
            key = unquote(toks[i][1])
            value, i = parse_value(toks, i + 2)
            table[key] = value
            if toks[i] == ("punct", ","):
                i += 1
            elif toks[i] != ("punct", "}"):
                raise Breach("a dictionary lacks a comma")
        return table, i + 1
    raise Breach("unexpected %r" % tok)


HEADING = re.compile(r'^\[(\w+)((?:\s+\w+=(?:"(?:[^"\\]|\\.)*"|[^\s\]]+))*)\s*\]$')
ATTRIBUTE = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|[^\s\]]+)')


def parse(text):
    """The sections as (tag, attributes, properties), in order."""
    sections, lines, k = [], text.split("\n"), 0
    while k < len(lines):
        line = lines[k]
        k += 1
        if not line.strip():
            continue
        m = HEADING.match(line)
        if m:
            attrs = {a: (unquote(v) if v.startswith('"') else v) for a, v in ATTRIBUTE.findall(m.group(2))}
            sections.append((m.group(1), attrs, {}))
            continue
        if not sections or " = " not in line:
            raise Breach("line %d is neither a heading nor `name = value`: %r" % (k, line))
        name, rest = line.split(" = ", 1)
        # A value may run over several lines: take lines until it parses.
        while True:
            try:
                toks = list(tokens(rest))
                value, end = parse_value(toks + [("end", "")] * 4, 0)
                if end != len(toks):
                    raise Breach("text after the value of %s" % name)
                break
            except IndexError:
                pass
            except Breach:
                if k >= len(lines) or HEADING.match(lines[k]):
                    raise
            if k >= len(lines):
                raise Breach("the value of %s never ends" % name)
            rest += "\n" + lines[k]
            k += 1
        sections[-1][2][name] = value
    return sections


def check(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    sections = parse(text)
    tag, head, _ = sections[0]
    if tag != "gd_resource" or head.get("type") != "SpriteFrames" or head.get("format") != "3":
        raise Breach("the first heading must be [gd_resource type=\"SpriteFrames\" ... format=3]")
    ext, sub = {}, {}
    folder = os.path.dirname(os.path.abspath(path))
    for tag, attrs, props in sections[1:]:
        def resolve(value):
            if isinstance(value, Ref):
                table = ext if value.kind == "ExtResource" else sub
                if value.ident not in table:
                    raise Breach("%s(\"%s\") names no section before it" % (value.kind, value.ident))
                return table[value.ident]
            if isinstance(value, list):
                return [resolve(v) for v in value]
            if isinstance(value, dict):
                return {k: resolve(v) for k, v in value.items()}
            return value
        if tag == "ext_resource":
            if set(attrs) != {"type", "path", "id"} or attrs["type"] != "Texture2D":
                raise Breach("[ext_resource] needs type=\"Texture2D\", path and id")
            image = attrs["path"]
            if "://" not in image:
                image = os.path.normpath(os.path.join(folder, image))
            ext[attrs["id"]] = image
        elif tag == "sub_resource":
            if attrs.get("type") != "AtlasTexture" or "id" not in attrs or attrs["id"] in sub:
                raise Breach("[sub_resource] needs type=\"AtlasTexture\" and an id of its own")
            sub[attrs["id"]] = resolve(props)
        elif tag == "resource":
            frames = resolve(props)
        else:
            raise Breach("[%s] is no section of a resource" % tag)
    if sections[-1][0] != "resource":
        raise Breach("[resource] must come last")
    if int(head.get("load_steps", "1")) != 1 + len(ext) + len(sub):
        raise Breach("load_steps must count the external and sub-resources, plus one")
    out = []
    for anim in sorted(frames["animations"], key=lambda a: a["name"]):
        out.append("anim %s %g %s %d" % (anim["name"], anim["speed"], anim["loop"], len(anim["frames"])))
        for i, frame in enumerate(anim["frames"]):
            texture = frame["texture"]
            if frame.get("duration") != 1.0:
                raise Breach("a frame's duration must be 1.0")
            region = texture["region"][1]
            margin = texture["margin"][1] if "margin" in texture else [0, 0, 0, 0]
            out.append("frame %s %d %s %s %s" % (anim["name"], i, " ".join("%d" % v for v in region),
                                                 " ".join("%d" % v for v in margin), texture["atlas"]))
    return out


if __name__ == "__main__":
    try:
        print("\n".join(check(sys.argv[1])))
    except Breach as breach:
        print("%s: %s" % (sys.argv[1], breach))
        sys.exit(1)
