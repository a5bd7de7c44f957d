#!/usr/bin/env bash
# Installs a build under a temporary prefix and checks what a user gets: the three programs
# answering --version and --help from there, the menu entry and its icon, the manual pages.
#   tests/scripts/install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/orbilux-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in orbilux orbilux-cli orbilux-sim; do
    binary="$prefix/bin/$program"
    [[ -x "$binary" ]] || { fail "$program is not installed in bin/"; continue; }
    answer=$("$binary" --version) || fail "$program --version exited $?"
    [[ "$answer" == "$program $version" ]] || fail "$program --version said '$answer'"
    "$binary" --help | grep -q -- "--version" || fail "$program --help does not list --version"
    page="$prefix/share/man/man1/$program.1"
    if [[ -f "$page" ]]; then
        MANWIDTH=100 man -l "$page" 2>/dev/null | grep -q -- "--help" ||
            fail "man -l $page does not show the options"
    elif command -v help2man >/dev/null; then
        fail "no manual page $page"
    fi
done

entry="$prefix/share/applications/orbilux.desktop"
if [[ -f "$entry" ]]; then
    grep -qx "Name=Orbilux" "$entry" || fail "the menu entry is not named Orbilux"
    grep -qx "Exec=orbilux" "$entry" || fail "the menu entry does not start orbilux"
    [[ -f "$prefix/share/icons/hicolor/scalable/apps/orbilux.svg" ]] || fail "no icon installed"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
    fi
else
    fail "no menu entry $entry"
fi

[[ $failures -eq 0 ]] && echo "installed tree complete: $prefix"
exit $((failures > 0))
