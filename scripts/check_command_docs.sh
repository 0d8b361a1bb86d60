#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the command lists of the documentation and the command table of tavrin-cli
# disagree: the README's command table, the help page's (data/help/command-line.html) and the
# man page's COMMANDS section (data/tavrin-cli.1) must each name every command of
# `tavrin-cli --help`, and no other. Usage: check_command_docs.sh TAVRIN-CLI [REPOSITORY]
set -eu
cli=$1
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' | sort -u >"$tmp/table"
[ -s "$tmp/table" ] || { echo "no command list in tavrin-cli --help" >&2; exit 1; }

# README: the rows "| `name ..." of its table "| command | what it does |".
sed -n '/^| command | what it does |/,/^$/p' "$root/README.md" |
    sed -n 's/^| `\([a-z0-9-]*\)[ `].*/\1/p' | sort -u >"$tmp/readme"
# The help page: the rows "<tr><td><code>name ..." of its command table.
sed -n 's/^<tr><td><code>\([a-z0-9-]*\)[ <].*/\1/p' "$root/data/help/command-line.html" |
    sort -u >"$tmp/help"
# The man page: ".B name" right after ".TP" in the COMMANDS section.
sed -n '/^\.SH COMMANDS/,/^\.SH [A-Z]/p' "$root/data/tavrin-cli.1" |
    awk 'prev == ".TP" && $1 == ".B" { gsub(/\\-/, "-", $2); print $2 } { prev = $0 }' |
    sort -u >"$tmp/man"

status=0
for doc in readme help man; do
    if ! diff -u "$tmp/table" "$tmp/$doc" >"$tmp/diff"; then
        echo "the $doc command list differs from the command table (- missing, + not a command):" >&2
        tail -n +4 "$tmp/diff" | grep '^[-+]' >&2 || true
        status=1
    fi
done
[ $status -eq 0 ] && echo "$(wc -l <"$tmp/table") commands, listed in the README, the help page and the man page"
exit $status
