#!/usr/bin/env bash
# Builds both trees: build/i686 (the shipped 32-bit tool and property page)
# and build/x86_64 (the plug-ins, the 64-bit tool and property page, the
# emulator and the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
for arch in i686 x86_64; do
  cmake -S "$root" -B "$root/build/$arch" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
  cmake --build "$root/build/$arch" -j "$jobs"
done
