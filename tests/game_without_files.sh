#!/bin/sh
# The game started where its files are not: it names the first one it needs
# and fails, before opening any window.
game="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
DISPLAY= "$game" 2>stderr </dev/null
status=$?
cat stderr
[ "$status" -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -qx "talvo.yif: cannot open: No such file or directory" stderr || { echo "message missing"; exit 1; }
