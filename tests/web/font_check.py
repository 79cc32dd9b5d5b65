"""The font the web build ships (its data file holds only the font) has a glyph for every printable
ASCII character and for every character of the player-name tables, read from their source as it
is now: a name added there without its glyph fails here.

python3 font_check.py SITE_FOLDER NAME_TABLES_SOURCE
Exit 0: passed; 1: failed; 77: skipped (no fontTools, or no web build)."""
import io
import os
import re
import sys

try:
    from fontTools.ttLib import TTFont
except ImportError:
    print("SKIP: fontTools is not installed (Debian: fonttools)")
    sys.exit(77)

site, tables = sys.argv[1], sys.argv[2]
data = os.path.join(site, "orbit-hop.data")
if not os.path.exists(data):
    print(f"SKIP: no web build in {site}")
    sys.exit(77)

with open(tables, encoding="utf-8") as f:
    source = f.read()
# The characters inside the string literals, which is where the names are.
literals = "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', source))
wanted = {c for c in literals if ord(c) > 0x7E} | {chr(c) for c in range(0x20, 0x7F)}

with open(data, "rb") as f:
    font = TTFont(io.BytesIO(f.read()))
covered = set(font.getBestCmap())
missing = sorted(c for c in wanted if ord(c) not in covered)
han = sum(1 for c in wanted if ord(c) > 0x7E)
print(f"{len(wanted)} characters wanted ({han} of the name tables), {len(covered)} in the font")
if missing:
    print("FAIL: no glyph for " + " ".join(f"{c} (U+{ord(c):04X})" for c in missing))
    sys.exit(1)
print("PASS")
