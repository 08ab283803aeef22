#!/usr/bin/env bash
# The game's font subset keeps the font's copyright and licence (name records 0, 13 and 14) as the
# font it is cut from has them, and the licence text shipped beside the page is that same text.
#
#   tests/assets/font_license_test.sh SUBSET SOURCE_FONT LICENSE_TXT
set -uo pipefail
subset=${1:?usage: $0 SUBSET SOURCE_FONT LICENSE_TXT} source=${2:?} licence=${3:?}
# fontTools is where pyftsubset finds it: run by the same interpreter.
tool=$(command -v pyftsubset) || { echo "font_license_test: no pyftsubset (Debian's fonttools). Skipped."; exit 77; }
python=$(head -n 1 "$tool" | sed -n 's/^#! *\([^ ]*\).*/\1/p')
[ -x "$python" ] || { echo "font_license_test: FAILED: cannot tell which Python runs $tool"; exit 1; }
"$python" - "$subset" "$source" "$licence" <<'PY'
import sys
from fontTools.ttLib import TTFont
subset, source = TTFont(sys.argv[1])["name"], TTFont(sys.argv[2])["name"]
bad = []
for i, what in ((0, "copyright"), (13, "licence"), (14, "licence address")):
    want = source.getDebugName(i)
    if want is None:
        bad.append(f"the source font has no {what} (name record {i})")
    elif subset.getDebugName(i) != want:
        bad.append(f"the subset's {what} (name record {i}) is {subset.getDebugName(i)!r:.60}, not the source font's")
with open(sys.argv[3], encoding="utf-8") as f:
    if f.read().rstrip("\n") != (source.getDebugName(13) or "").rstrip("\n"):
        bad.append(f"{sys.argv[3]} is not the font's licence text (name record 13 of {sys.argv[2]})")
for b in bad:
    print("font_license_test: FAILED:", b)
if not bad:
    print("font_license_test: passed")
sys.exit(1 if bad else 0)
PY
