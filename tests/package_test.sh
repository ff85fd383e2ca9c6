#!/usr/bin/env bash
# Builds the .deb from the build tree, checks what it declares and holds, then
# unpacks it into a temporary root and starts the binary found there.
set -euo pipefail
build=$1
close_window=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/quiz_*_*.deb)

info=$(dpkg-deb --info "$deb")
grep -q '^ Package: quiz$' <<<"$info" || fail "package name"
for dependency in fonts-liberation fonts-dejavu-core libtk8.6 libtcl8.6 libc6 libpq5 libsqlite3-0 \
                  libssl3 libcairo2 libpango-1.0-0; do
  grep -q "^ Depends:.*$dependency" <<<"$info" || fail "no dependency on $dependency"
done

contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/quiz ./usr/share/applications/quiz.desktop \
            ./usr/share/icons/hicolor/48x48/apps/quiz.png \
            ./usr/share/icons/hicolor/scalable/apps/quiz.svg \
            ./usr/lib/quiz/libquiz-records.so ./usr/lib/quiz/libquiz-certificate.so; do
  grep -q " $path\$" <<<"$contents" || fail "missing $path"
done

dpkg -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quiz.desktop"

"$work/root/usr/bin/quiz" >"$work/stdout" &
quiz=$!
"$close_window" "Multiple Choice Quiz" || { kill "$quiz"; fail "no window"; }
status=0
wait "$quiz" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
[ ! -s "$work/stdout" ] || fail "wrote to standard output"
# The records module is found from the installed binary's own folder.
"$work/root/usr/bin/quiz" --init-store "$work/results.sqlite" || fail "--init-store"
header=$("$work/root/usr/bin/quiz" --export-results "$work/results.sqlite")
[ "$header" = $'attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent\r' ] ||
  fail "--export-results printed: $header"

echo "package test: $(basename "$deb") passed"
