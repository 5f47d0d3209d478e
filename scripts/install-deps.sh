#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Skips the work when everything is already there, so a second run is quick.
# With the argument "fuzz" it also installs what the fuzz targets need (clang with libFuzzer).
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build ccache lld pkg-config patch
    juce-modules-source fst-dev
    libsqlite3-dev nlohmann-json3-dev libnanoflann-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgl1-mesa-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth imagemagick xdotool locales
    dpf-plugins-vst amsynth
)

if [ "${1:-}" = "fuzz" ]; then
    packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# A freshly booted machine often runs its own package updates for minutes: wait for them to
# finish instead of failing on the package manager's locks.
lock_wait_seconds=600
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

wait_for_package_manager() {
    local waited=0
    while $SUDO lslocks --noheadings --output PATH 2>/dev/null | grep -qxF -f <(printf '%s\n' "${apt_locks[@]}"); do
        if [ "$waited" -ge "$lock_wait_seconds" ]; then
            echo "The package manager is still busy after ${lock_wait_seconds} s; trying anyway." >&2
            return 0
        fi
        if [ "$waited" -eq 0 ]; then echo "Waiting for another package manager to finish..."; fi
        sleep 5
        waited=$((waited + 5))
    done
}

apt_get() {
    wait_for_package_manager
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@"
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    # "update" takes the lists lock, which the timeout option above does not cover on every apt
    # version: retry while another update holds it.
    for attempt in 1 2 3; do
        if apt_get update; then break; fi
        if [ "$attempt" -eq 3 ]; then exit 1; fi
        sleep 10
    done
    apt_get install -y --no-install-recommends "${missing[@]}"
fi

# The text-parsing tests run once more under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
