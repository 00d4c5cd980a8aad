#!/usr/bin/env bash
# The batch engine (nconvert --batch) against one process per file, in the same run: 50 small
# files (the samples over and over) and one file of 200 pages. Prints medians in milliseconds
# and their ratios.
#
#   bench/engine.sh [--quick] [NCONVERT]
#
# NCONVERT defaults to a release build made in build/release, as bench/run.sh makes it.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=7
if [[ "${1:-}" == "--quick" ]]; then
    repeats=3
    shift
fi
nconvert="${1:-}"
if [[ -z "$nconvert" ]]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/release --target nconvert >/dev/null
    nconvert=build/release/program/nconvert
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/large"
samples=(samples/*)
for i in $(seq 0 49); do
    sample="${samples[i % ${#samples[@]}]}"
    name="$(basename "$sample")"
    cp "$sample" "$work/small/$(printf %02d "$i") $name"
done
{
    echo "%!PS-Adobe-3.0"
    echo "%%Pages: 200"
    echo "/Times-Roman findfont 11 scalefont setfont"
    for page in $(seq 1 200); do
        echo "%%Page: $page $page"
        for line in $(seq 0 40); do
            echo "72 $((760 - 16 * line)) moveto (Page $page, line $line: the quick brown fox jumps over the lazy dog.) show"
        done
        echo "showpage"
    done
} >"$work/large/long.ps"

# "WALL CPU": the milliseconds the command given took, and the processor time it and its
# children used (which other work on the machine does not inflate).
timed() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>&1; } 2>"$work/time"
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/time"
}

# Every PostScript file of the folder through one engine, jobs at once ($2).
engine_run() {
    local folder="$1" jobs="$2" file
    for file in "$folder"/*.ps "$folder"/*.eps; do
        [[ -e "$file" ]] || continue
        printf '%s\0%s\0%s\0' "$file" "${file%.*}.pdf" "$file"
    done | "$nconvert" --batch --jobs "$jobs"
}

single_loop() {
    local file
    for file in "$1"/*.ps "$1"/*.eps; do
        [[ -e "$file" ]] || continue
        "$nconvert" -multi -out pdf -o "${file%.*}.pdf" "$file"
    done
}

ps2pdf_loop() {
    local file
    for file in "$1"/*.ps "$1"/*.eps; do
        [[ -e "$file" ]] || continue
        ps2pdf "$file" "${file%.*}.pdf"
    done
}

gs_alone() {
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$1/long.pdf" "$1/long.ps"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall cpu
figures=(engine1 engine2 single ps2pdf large_engine large_gs)
measure() {
    local figure="$1" taken
    shift
    taken=$(timed "$@")
    wall[$figure]+="${taken% *} "
    cpu[$figure]+="${taken#* } "
}
for round in $(seq 1 "$repeats"); do
    # Interleaved, so that every figure sees the same state of the machine.
    measure engine1 engine_run "$work/small" 1
    measure engine2 engine_run "$work/small" 2
    measure single single_loop "$work/small"
    measure ps2pdf ps2pdf_loop "$work/small"
    measure large_engine engine_run "$work/large" 1
    measure large_gs gs_alone "$work/large"
done
declare -A w c
for figure in "${figures[@]}"; do
    w[$figure]=$(tr ' ' '\n' <<<"${wall[$figure]}" | grep . | median)
    c[$figure]=$(tr ' ' '\n' <<<"${cpu[$figure]}" | grep . | median)
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-40s %8s %8s\n' "$1" "${w[$2]}" "${c[$2]}"; }

echo "medians of $repeats rounds, milliseconds ($(nproc) processors)"
printf '%-40s %8s %8s\n' "" "elapsed" "CPU"
row "50 small files, engine --jobs 1" engine1
row "50 small files, engine --jobs 2" engine2
row "50 small files, nconvert once per file" single
row "50 small files, ps2pdf once per file" ps2pdf
row "200 pages, engine" large_engine
row "200 pages, gs alone" large_gs
echo
echo "elapsed: engine --jobs 2 / ps2pdf loop    $(ratio "${w[engine2]}" "${w[ps2pdf]}")"
echo "elapsed: engine --jobs 2 / nconvert loop  $(ratio "${w[engine2]}" "${w[single]}")"
echo "elapsed: engine --jobs 1 / ps2pdf loop    $(ratio "${w[engine1]}" "${w[ps2pdf]}")"
echo "elapsed: engine, 200 pages / gs alone     $(ratio "${w[large_engine]}" "${w[large_gs]}")"
echo "CPU: engine / nconvert loop               $(ratio "${c[engine1]}" "${c[single]}")"
