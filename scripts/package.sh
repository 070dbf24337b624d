#!/usr/bin/env bash
# Builds the Debian package of Vantor and corvaned in build-package/ (or $BUILD_DIR), installed
# under /usr with corvaned's configuration in /etc. The compiler flags are those of the normal
# build, so ccache serves what build/ already compiled. The package lands in that folder as
# vantor_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build-package}"
BUILD_DIR="$build_dir" scripts/setup.sh -DCMAKE_INSTALL_PREFIX=/usr -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=OFF
rm -f "$build_dir"/vantor_*.deb
(cd "$build_dir" && cpack -G DEB)
