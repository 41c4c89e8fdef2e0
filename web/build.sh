#!/usr/bin/env bash
# Builds the web page into build-web/site (or the folder given): the core
# compiled with Debian's emscripten, the page's scripts bundled with their
# npm libraries, so that any static file server serves it and nothing is
# fetched from elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
site=${1:-build-web/site}
# Debian's emscripten runs its compiler scripts on node with the acorn
# parser from Debian's node-acorn package.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -d web/node_modules ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j2
node web/bundle.mjs build-web/web "$site"
echo "page built in $site"
