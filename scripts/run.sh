#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display Qt stops with an abort deep inside its start-up; say what is needed instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Brindlewick is a desktop program: start scripts/run.sh from a graphical session" \
        "(DISPLAY or WAYLAND_DISPLAY is not set). scripts/test.sh needs no display." >&2
    exit 1
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program and its converter only: the tests and the bench are built by scripts/test.sh.
cmake --build build --target brindlewick
exec build/program/brindlewick
