#!/usr/bin/env bash
# Installs the Debian packages the program, its converter and its tests need, and any further
# ones named as arguments (the benchmark names its own).
# Does nothing when they are all present already, so it is cheap to run before every build.
# Installing needs root: as another user it goes through sudo, and without sudo it says what
# to run instead.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-wayland  # the window in a Wayland session without X
    libgs-dev ghostscript
    libseccomp-dev  # the system call filter around each conversion
    poppler-utils xvfb xauth imagemagick xdotool openbox
    dpkg-dev file desktop-file-utils appstream
    qt6ct qt6-gtk-platformtheme  # the dark desktop themes the window is tested under
    dbus-daemon  # a private session bus for the tests of notifications and launcher progress
    libfuse3-dev fuse3  # file systems of the tests' own that fail, hang or ignore case
    clang-format
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        this_script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
        cat >&2 <<MESSAGE
These Debian packages are missing: ${missing[*]}
Installing them needs root, and sudo is not installed. Run this once as root, then try again:
    su -c '$this_script'
MESSAGE
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
