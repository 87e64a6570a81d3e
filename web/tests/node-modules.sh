#!/usr/bin/env bash
# Installs the browser tests' one npm package (puppeteer-core, which drives
# Debian's Chromium and downloads no browser) into DIR, as the lock file says;
# nothing when DIR already holds exactly that.
# Usage: node-modules.sh DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$1
mkdir -p "$dir"
if cmp -s "$here/package-lock.json" "$dir/package-lock.json" && [ -d "$dir/node_modules/puppeteer-core" ]; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dir/"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error
