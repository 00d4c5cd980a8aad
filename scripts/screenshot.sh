#!/usr/bin/env bash
# Takes the README's picture of the window, docs/window.png: in a real X server under a window
# manager, for a user "alex" whose home holds a few documents of the kind the program is made
# for. The home is a sandbox: /home is replaced by an empty file system in a private mount
# namespace of this script alone, so neither the machine's /home nor the build tree shows.
#   PICTURE=FILE  where the picture goes instead (the desktop theme and scale are taken from
#                 the environment: QT_QPA_PLATFORMTHEME, GTK_THEME, QT_SCALE_FACTOR)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B "${BUILD_DIR:-build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "${BUILD_DIR:-build}" --target window_screenshot
picture=$(realpath -m "${PICTURE:-docs/window.png}")
mkdir -p "$(dirname "$picture")"

exec unshare --map-root-user --mount --propagation private \
    bash -s "$PWD/${BUILD_DIR:-build}/tools/window_screenshot" "$PWD/samples" "$picture" <<'SANDBOX'
set -euo pipefail
tool=$1 samples=$2 picture=$3
mount -t tmpfs sandbox /home
home=/home/alex
documents=$home/Documents
mkdir -p "$home/Desktop" "$documents/Invoices/2024" "$documents/Reports/Figures" \
    "$documents/Letters" "$documents/Timetables"
cp "$samples/Colour Shapes.ps" "$documents/Invoices/2024/Invoice 2024-031 Northwind Traders.ps"
cp "$samples/Annual Report.ps" "$documents/Invoices/2024/Invoice 2024-032 Contoso Ltd.ps"
cp "$samples/Annual Report.ps" "$documents/Reports/Annual Report 2023.ps"
cp "$samples/Figure.eps" "$documents/Reports/Figures/Sales by Region.eps"
cp "$samples/Accented Text.ps" "$documents/Letters/Lettre à Mme Lefèvre.ps"
cp "$samples/Landscape Timetable.ps" "$documents/Timetables/Spring Timetable.ps"
export HOME=$home XDG_CONFIG_HOME=$home/.config TEMP=$home/.cache
mkdir -p "$TEMP"
cd "$home"
export tool picture
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c '
    openbox &
    sleep 1
    "$tool" "$picture" Documents/Invoices "Documents/Reports/Annual Report 2023.ps" \
        "Documents/Reports/Figures/Sales by Region.eps" Documents/Letters Documents/Timetables
    kill %1'
SANDBOX
