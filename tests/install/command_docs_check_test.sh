#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The command-list check catches a command missing from a document and one the table lacks.
# Usage: command_docs_check_test.sh CHECK-SCRIPT TAVRIN-CLI REPOSITORY
set -eu
check=$1
cli=$2
repo=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data/help"
cp "$repo/README.md" "$tmp/"
cp "$repo/data/help/command-line.html" "$tmp/data/help/"
cp "$repo/data/tavrin-cli.1" "$tmp/data/"
sh "$check" "$cli" "$tmp" >/dev/null || { echo "the copied documents should pass" >&2; exit 1; }

grep -v '^| `sync`' "$repo/README.md" >"$tmp/README.md"
if sh "$check" "$cli" "$tmp" 2>"$tmp/err"; then
    echo "a command missing from the README was not found" >&2
    exit 1
fi
grep -q '^-sync' "$tmp/err" || { cat "$tmp/err" >&2; exit 1; }

cp "$repo/README.md" "$tmp/"
sed 's|^<tr><td><code>sync</code>|<tr><td><code>sink</code>|' "$repo/data/help/command-line.html" \
    >"$tmp/data/help/command-line.html"
if sh "$check" "$cli" "$tmp" 2>"$tmp/err"; then
    echo "a help row for no command was not found" >&2
    exit 1
fi
grep -q '^+sink' "$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
echo "the command-list check finds what is missing and what is no command"
