#!/usr/bin/env bash
# Installs the program the way a user gets it and uses it: lays out an install tree and checks
# its desktop entry and metadata, builds the Debian package, unpacks it into a temporary root,
# starts the installed program in a real X server, loads the samples and converts them.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
cleanup() {
    [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== install tree"
DESTDIR="$work/tree" cmake --install "$build" --prefix /usr >/dev/null
tree="$work/tree/usr"
for path in bin/brindlewick lib/brindlewick/brindlewick lib/brindlewick/nconvert \
            lib/brindlewick/HAND-M.CUR lib/brindlewick/drag.ico \
            share/applications/com.quorvane.Brindlewick.desktop \
            share/metainfo/com.quorvane.Brindlewick.metainfo.xml; do
    [ -e "$tree/$path" ] || fail "missing $path"
done
for size in 32 48 128 256; do
    icon="$tree/share/icons/hicolor/${size}x${size}/apps/com.quorvane.Brindlewick.png"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $size"
done
[ "$(ls "$tree/lib/brindlewick/Samples" | wc -l)" -ge 5 ] || fail "samples missing"
entry="$tree/share/applications/com.quorvane.Brindlewick.desktop"
desktop-file-validate "$entry"
# "Open With" in a file manager hands the picked files and folders to the program.
grep -qx 'Exec=brindlewick %F' "$entry" || fail "desktop entry does not pass the files"
grep -qx 'MimeType=application/postscript;image/x-eps;' "$entry" || fail "desktop entry file types"
window_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$window_class" ] || fail "desktop entry names no window class"
appstreamcli validate --no-net "$tree/share/metainfo/com.quorvane.Brindlewick.metainfo.xml"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/packages" >/dev/null)
package=$(ls "$work"/packages/brindlewick_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libgs10 libqt6widgets6 libqt6core6 qt6-wayland; do
    [[ "$depends" == *"$library"* ]] || fail "package does not depend on $library"
done
root="$work/root"
dpkg-deb -x "$package" "$root"
[ -L "$root/usr/bin/brindlewick" ] || fail "no launcher in the package"

echo "== the installed program, in a real X server"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TEMP="$work/temp"
mkdir -p "$HOME" "$TEMP"
samples="$root/usr/lib/brindlewick/Samples"
# A folder named on the command line, relative to the folder the program starts in, as a
# file manager's "Open With" passes it.
mkdir -p "$work/start/Letters"
cp "$samples/Figure.eps" "$work/start/Letters/Letter to Bea.eps"
cat > "$work/session.sh" <<SESSION
set -euo pipefail
unset QT_QPA_PLATFORM
cd "$work/start"
"$root/usr/bin/brindlewick" Letters &
echo \$! > "$work/pid"
# The window carries the class its desktop entry names, so docks pair the two.
window=\$(xdotool search --sync --onlyvisible --class '^$window_class\$' | head -n 1)
[ "\$(xdotool getwindowname "\$window")" = Brindlewick ]
sleep 1
click() { xdotool mousemove --window "\$window" "\$1" "\$2" click 1; sleep 0.5; }
click 40 349     # "Save results in folder of original file"
click 400 230    # "Load Sample/Example Files"
sleep 1
xdotool key Escape   # "No" to opening the sample folder
sleep 0.5
click 268 390    # "Start Converting To PDF"
for _ in \$(seq 120); do
    [ "\$(ls "$samples"/*.pdf 2>/dev/null | wc -l)" -ge 5 ] && break
    sleep 0.5
done
sleep 1
import -window root "$work/after-run.png"
kill "\$(cat "$work/pid")"
SESSION
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$work/session.sh"
for sample in "$samples"/*.ps "$samples"/*.eps; do
    pdf="${sample%.*}.pdf"
    [ -f "$pdf" ] || fail "no PDF for $(basename "$sample")"
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
    [ "${pages:-0}" -ge 1 ] || fail "$(basename "$pdf") has no pages"
done
[ -f "$work/start/Letters/Letter to Bea.pdf" ] || fail "the folder named on the command line was not converted"
[ ! -e "$TEMP/nconvert.exe" ] || fail "the converter was left in TEMP"
echo "1 passed, 0 failed"
