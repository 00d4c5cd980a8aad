#!/usr/bin/env bash
# Takes the README's picture of the window in a real X server: docs/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target window_screenshot
mkdir -p docs
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" build/tools/window_screenshot docs/window.png
echo "docs/window.png"
