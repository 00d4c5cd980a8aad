#!/usr/bin/env bash
# Writes the benchmark's documents into FOLDER: small real files of the kinds users convert in
# batches, made by the usual tools.
#
#   bench/make-corpus.sh small FOLDER   # 50 files: the samples, manual pages typeset by groff,
#                                       # program listings by enscript, plots by gnuplot
#   bench/make-corpus.sh cmyk FOLDER    # 10 EPS figures painted in CMYK, as print figures are
#
# The same files every time: the inputs are fixed and no tool is asked to stamp a date.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="$1"
folder="$2"
mkdir -p "$folder"

# Manual pages of packages every Debian system has; a machine whose manual pages were left out
# gets groff's rendering of a page of our own instead.
manual_pages=(ls cp mv rm cat sort head tail touch chmod date uniq wc cut)

# Prints the troff source of the manual page of command $1.
manual_source() {
    local page="/usr/share/man/man1/$1.1.gz"
    if [[ -r "$page" ]]; then
        zcat "$page"
        return
    fi
    printf '.TH %s 1\n.SH NAME\n%s \\- a command\n.SH DESCRIPTION\n' "$1" "$1"
    for paragraph in $(seq 1 12); do
        printf '.PP\nParagraph %d of the description of %s, long enough to fill a line or two of the page with running text.\n' "$paragraph" "$1"
    done
}

small() {
    local n=0 sample source plot
    for sample in samples/* samples/*; do
        cp "$sample" "$folder/$(printf %02d $n) $(basename "$sample")"
        n=$((n + 1))
    done
    for page in "${manual_pages[@]}"; do
        manual_source "$page" | groff -man -Tps >"$folder/$(printf %02d $n) $page.1.ps" 2>/dev/null
        n=$((n + 1))
    done
    for source in converter/engine.cpp converter/enginejob.cpp converter/interpreter.cpp \
        converter/interpreterchild.cpp converter/conversion.cpp converter/limits.cpp \
        converter/pdfdevice.cpp converter/outputtarget.cpp converter/pdfcheck.cpp \
        converter/reasons.cpp converter/warnings.cpp converter/landlock.cpp \
        converter/syscallfilter.cpp converter/main.cpp; do
        enscript --quiet --no-header --font=Courier9 -p "$folder/$(printf %02d $n) $(basename "$source").ps" "$source"
        n=$((n + 1))
    done
    for plot in $(seq 1 12); do
        gnuplot -e "set terminal postscript eps color solid 'Helvetica' 12;
            set output '$folder/$(printf %02d $n) plot $plot.eps';
            set title 'Plot $plot'; set grid; set key left top;
            plot [0:10] sin(x * $plot) title 'sine', cos(x / $plot) * $plot title 'cosine' with linespoints"
        n=$((n + 1))
    done
}

# A figure of coloured bars and a title, every colour given as CMYK.
cmyk() {
    local figure
    for figure in $(seq 1 10); do
        {
            echo "%!PS-Adobe-3.0 EPSF-3.0"
            echo "%%BoundingBox: 0 0 300 200"
            echo "%%DocumentProcessColors: Cyan Magenta Yellow Black"
            echo "%%EndComments"
            for bar in $(seq 0 9); do
                awk -v f="$figure" -v b="$bar" 'BEGIN {
                    printf "%.2f %.2f %.2f %.2f setcmykcolor\n", (b * 0.1), ((f + b) % 10) * 0.1, 1 - b * 0.1, 0.05 * (b % 3)
                    printf "%d 20 24 %d rectfill\n", 20 + b * 27, 20 + ((f * 7 + b * 13) % 140)
                }'
            done
            echo "0 0 0 1 setcmykcolor /Helvetica findfont 14 scalefont setfont"
            echo "20 180 moveto (Figure $figure, printed in CMYK) show"
            echo "showpage"
            echo "%%EOF"
        } >"$folder/$(printf %02d $((figure - 1))) figure $figure.eps"
    done
}

"$kind"
