#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine and checks what it installed: both
# programs start from their installed paths, and the desktop entry, AppStream data and the
# systemd unit validate. Needs root (it installs the package).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/package.sh
apt-get install -y -qq --reinstall "./${BUILD_DIR:-build-package}"/vantor_*.deb
/usr/bin/vantor --version
/usr/bin/corvaned --help > /dev/null
# The game-client plugin exports its entry point and nothing else.
test "$(nm -D --defined-only /usr/lib/vantor/libvantor-link.so | awk '{print $3}')" = Install
desktop-file-validate /usr/share/applications/vantor.desktop
appstreamcli validate --no-net /usr/share/metainfo/net.example.vantor.metainfo.xml
# --man=no: minimal systems leave out manual pages, so the unit's man: link can't be looked up.
systemd-analyze verify --man=no /usr/lib/systemd/system/corvaned.service
echo "package check: ok"
