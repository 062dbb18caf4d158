#!/usr/bin/env bash
# Runs every command of two tessarin-cli builds on the same inputs and
# compares what they print, their exit status and every file they write, byte
# for byte: a change of structure must not change what the scripts say.
#
#   scripts/differential.sh [REFERENCE_COMMIT]          (default: main)
#   REF_CLI=path NEW_CLI=path scripts/differential.sh   (two builds at hand)
#
# Without REF_CLI the reference commit's tessarin-cli is built (no window, no
# tests) in build-reference/<commit>; without NEW_CLI this tree's is built in
# build/. The inputs: the sample input, every INI file of fuzz/corpus/, and
# sections made at random (a fixed seed; DIFF_SEED and DIFF_SECTIONS change
# them), each with a fixed --time and --user. Needs a second build, so it is
# not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

ref_commit=${1:-main}
if [ -z "${REF_CLI:-}" ]; then
  sha=$(git rev-parse --short "$ref_commit")
  ref_dir=$root/build-reference/$sha
  if [ ! -x "$ref_dir/build/tessarin-cli" ]; then
    echo "== Building tessarin-cli of $ref_commit ($sha)"
    rm -rf "$ref_dir/src" && mkdir -p "$ref_dir/src"
    git archive "$sha" | tar -x -C "$ref_dir/src"
    cmake -S "$ref_dir/src" -B "$ref_dir/build" -DCMAKE_BUILD_TYPE=Release -DTESSARIN_WINDOW=OFF \
      -DTESSARIN_TESTS=OFF >/dev/null
    cmake --build "$ref_dir/build" -j"$(nproc)" --target tessarin-cli >/dev/null
  fi
  REF_CLI=$ref_dir/build/tessarin-cli
fi
if [ -z "${NEW_CLI:-}" ]; then
  echo "== Building this tree's tessarin-cli"
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$(nproc)" --target tessarin-cli >/dev/null
  NEW_CLI=$root/build/tessarin-cli
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"

# The inputs: each as an INI file of its own. Corpus files without a section
# header get one, as the generators' fuzz target reads them.
cp tests/fixtures/sample_input.ini "$work/inputs/sample.ini"
for f in fuzz/corpus/ini/* fuzz/corpus/generators/*; do
  name=$(basename "$(dirname "$f")")_$(basename "$f")
  if grep -q '^\[' "$f"; then cp "$f" "$work/inputs/$name"; else { printf '[F]\r\n'; cat "$f"; } >"$work/inputs/$name"; fi
done
/usr/bin/python3 - "$work/inputs/random.ini" "${DIFF_SEED:-22}" "${DIFF_SECTIONS:-40}" <<'PY'
import random, sys
path, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
r = random.Random(seed)
def num(lo, hi, decimals=0):
    v = r.uniform(lo, hi)
    return str(int(v)) if decimals == 0 else f"{v:.{decimals}f}".replace('.', r.choice('.,') if r.random() < .1 else '.')
layers = ["AFR03", "AFR05T-B", "lay b", "0", "Ä-lager", "L" * 40]
formats = ["%s", "%s-A", "%.2s", "R%s", "%5s", "%-4s|", "%d", "%%%s", "%s%s", ""]
keys = {
    "Xo": lambda: num(-5000, 5000, r.choice([0, 2])), "Yo": lambda: num(-5000, 5000, r.choice([0, 2])),
    "Xd": lambda: num(1, 400), "Yd": lambda: num(-400, 400), "Xs": lambda: r.choice(["0", num(1, 120)]),
    "Ys": lambda: r.choice(["0", num(1, 120)]), "Xn": lambda: num(-3, 8), "Yn": lambda: num(-3, 8),
    "Xl": lambda: num(0, 999), "Yl": lambda: num(0, 99999999), "Labels": lambda: r.choice(["", "AB", "XYZ", "0123"]),
    "XY": lambda: r.choice(["0", "1", "XY", "YX"]), "KL": lambda: r.choice(["0", "1", "2", "5"]),
    "DecK": lambda: num(0, 4), "DivK": lambda: r.choice(["1", "10", "1000", "0", "-3"]),
    "DecS": lambda: num(0, 3), "DivS": lambda: r.choice(["1", "100", "1000"]),
    "Rot": lambda: r.choice(["0", "90", "45.5", "-30"]), "RotC": lambda: r.choice(["0", "90", "180"]),
    "RotH": lambda: r.choice(["0", "90"]), "RotK": lambda: r.choice(["0", "270"]), "RotR": lambda: "0",
    "RotS": lambda: r.choice(["0", "15"]), "TextB": lambda: num(1, 50), "TextC": lambda: num(0, 10, 1),
    "TextH": lambda: num(0, 3, 2), "TextK": lambda: num(0, 3, 2), "TextR": lambda: num(0, 40),
    "SkalaS": lambda: r.choice(["1", "0.5", "2"]), "SkalaT": lambda: r.choice(["1", "0.25"]),
    "UCS": lambda: r.choice(["", "NE", "W"]), "UCS-PS": lambda: r.choice(["", "KEYPLAN"]),
    "UCS-PS-Skala": lambda: r.choice(["0.1", "1", "0,5"]),
    "BlockKeyplanNr": lambda: r.choice(["S-KEYPLAN-NR", ""]), "BlockStamp": lambda: r.choice(["S-STAMP-NR", "ST"]),
    "BlockStampX": lambda: num(0, 400), "BlockStampY": lambda: num(0, 50, 1),
    "KK": lambda: r.choice(["KK", "", "CROSS"]), "KKLB": lambda: r.choice(["KK", "LB"]),
    "KKLT": lambda: "LT", "KKRB": lambda: "RB", "KKRT": lambda: "RT",
    "PrefixC": lambda: r.choice(["", "C-", "N"]), "PrefixH": lambda: r.choice(["", "H"]),
    "PrefixK": lambda: r.choice(["", "KONNEKTIONSLINJE"]), "PrefixSX": lambda: r.choice(["", "X="]),
    "PrefixSY": lambda: r.choice(["", "Y="]), "Prefix": lambda: r.choice(["", "P"]),
    "NrFormat": lambda: r.choice(formats), "DwgFormat": lambda: r.choice(formats),
    "NrPrefix": lambda: r.choice(["", "N-"]), "NrSuffix": lambda: r.choice(["", "-s"]),
    "DwgPrefix": lambda: r.choice(["", "R0-11-"]), "DwgSuffix": lambda: r.choice(["", "(A3)"]),
    "NrUrval": lambda: r.choice(["", "R34,R35", "A1", "*", "R3"]),
}
for key in ("LayB", "LayC", "LayH", "LayK", "LayL", "LayR", "LayS", "LayT"):
    keys[key] = lambda: r.choice(layers)
out = []
for i in range(count):
    out.append(f"[Random-{i}]")
    if i and r.random() < 0.3:
        out.append(f"Default=Random-{r.randrange(i)}")
    for key in r.sample(sorted(keys), r.randint(3, len(keys))):
        out.append(f"{key}={keys[key]()}")
    out.append("")
with open(path, "wb") as f:
    f.write("\r\n".join(out).encode("cp1252"))
PY

# One run of a command line by one build, in a folder of its own whose path
# is the same for both builds (paths are written into the scripts): the exit
# status, stdout, stderr and every file written, into a record folder.
run() {  # run REF|NEW record-name args...
  local cli=$1 record=$2
  shift 2
  rm -rf "$work/run" && mkdir -p "$work/run/out"
  local status=0
  (cd "$work/run" && LC_ALL=C "$cli" "$@" >"$work/run/stdout" 2>"$work/run/stderr") || status=$?
  mkdir -p "$record"
  echo "$status" >"$record/status"
  mv "$work/run/stdout" "$work/run/stderr" "$record/"
  (cd "$work/run/out" && find . -type f | sort | while read -r f; do mkdir -p "$record/files/$(dirname "$f")"; cp "$f" "$record/files/$f"; done)
}

runs=0
differences=0
compare() {  # compare label args...
  local label=$1
  shift
  run "$REF_CLI" "$work/ref" "$@"
  run "$NEW_CLI" "$work/new" "$@"
  runs=$((runs + 1))
  if ! diff -r "$work/ref" "$work/new" >"$work/diff" 2>&1; then
    differences=$((differences + 1))
    echo "DIFFERS: $label"
    head -20 "$work/diff"
  fi
  rm -rf "$work/ref" "$work/new"
}

fixed=(--time "2024-03-05 14:07:09" --user tester)
for input in "$work"/inputs/*.ini; do
  name=$(basename "$input")
  compare "$name: sections" sections --input "$input"
  compare "$name: check" check --input "$input"
  mapfile -t sections < <(LC_ALL=C "$REF_CLI" sections --input "$input" | tr -d '\r')
  sections+=("" "No such section")
  for section in "${sections[@]}"; do
    what="$name [$section]"
    compare "$what: show" show --input "$input" --section "$section"
    compare "$what: show ," show --input "$input" --section "$section" --decimal-separator ,
    compare "$what: check" check --input "$input" --section "$section"
    for command in grid cross save plot; do
      compare "$what: $command" "$command" --input "$input" --section "$section" --folder out "${fixed[@]}"
    done
    compare "$what: cross ," cross --input "$input" --section "$section" --folder out --decimal-separator , "${fixed[@]}"
    for kind in grid cross save plot all; do
      compare "$what: preview $kind" preview --input "$input" --section "$section" --kind "$kind" --svg out/p.svg
    done
    compare "$what: preview --all-values" preview --input "$input" --section "$section" --all-values --svg out/p.svg
  done
done
for script in fuzz/corpus/script_reader/*.scr; do
  compare "$(basename "$script"): preview --script" preview --script "$root/$script" --svg out/p.svg
done
# Command lines that are refused (the usage text is the same in both).
compare "no command"
compare "unknown command" frobnicate
compare "unknown kind" preview --input "$work/inputs/sample.ini" --section R-Test-1:200 --kind sheet --svg out/p.svg

echo "== $runs command lines run by both builds, $differences differ"
[ "$differences" -eq 0 ]
