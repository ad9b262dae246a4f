#!/usr/bin/env bash
# lumarquill.exe end to end under Wine (placeholder until the window leg lands).
set -euo pipefail
runnable=$1
out=$(wine "$runnable/lumarquill.exe" --version 2>/dev/null | tr -d '\r')
echo "lumarquill.exe --version: $out"
