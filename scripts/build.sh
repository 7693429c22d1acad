#!/usr/bin/env bash
# Builds both trees: <build>/i686 (the shipped 32-bit tool and property page)
# and <build>/x86_64 (the plug-ins, the 64-bit tool and property page, the
# emulator and the tests). TX_BUILD_DIR picks <build> (default: build/),
# TX_ARCHES the trees (default: "i686 x86_64"), TX_TARGETS the targets
# (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${TX_BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}
for arch in ${TX_ARCHES:-i686 x86_64}; do
  cmake -S "$root" -B "$out/$arch" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  # shellcheck disable=SC2086 # a list of target names
  cmake --build "$out/$arch" -j "$jobs" ${TX_TARGETS:+--target $TX_TARGETS}
done
