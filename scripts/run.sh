#!/usr/bin/env bash
# Sets up and builds Vantor, starts a local corvaned on 127.0.0.1:7000 and then the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p run
cd run
# A first run points the Connect dialog at the local server.
[ -e Vantor.ini ] || printf '[UserInfo]\nLastServerUsed=127.0.0.1:7000\n' > Vantor.ini
../build/server/corvaned --listen 127.0.0.1 --port 7000 --database corvaned.db &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
../build/src/vantor
