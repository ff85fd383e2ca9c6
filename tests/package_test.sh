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
                  libssl3 libcairo2 libpango-1.0-0 libxml2; do
  grep -q "^ Depends:.*$dependency" <<<"$info" || fail "no dependency on $dependency"
done

contents=$(dpkg-deb --contents "$deb")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for path in ./usr/bin/quiz ./usr/share/applications/quiz.desktop \
            ./usr/share/icons/hicolor/48x48/apps/quiz.png \
            ./usr/share/icons/hicolor/scalable/apps/quiz.svg \
            "./usr/lib/$multiarch/quiz/libquiz-records.so" \
            "./usr/lib/$multiarch/quiz/libquiz-certificate.so" \
            "./usr/lib/$multiarch/quiz/libquiz-markup.so"; do
  grep -q " $path\$" <<<"$contents" || fail "missing $path"
done

# The user timer that sends waiting attempts, on for every account.
grep -q " ./usr/lib/systemd/user/timers.target.wants/quiz-send-spooled.timer -> ../quiz-send-spooled.timer\$" \
  <<<"$contents" || fail "the send-spooled timer is not on for every account"

dpkg -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quiz.desktop"

# The kiosk session a display manager offers, the program it runs, and the
# examples that lock the rest of the desk.
session="$work/root/usr/share/xsessions/quiz-kiosk.desktop"
desktop-file-validate "$session"
session_exec=$(sed -n 's/^Exec=//p' "$session")
[ -x "$work/root$session_exec" ] || fail "the kiosk session's $session_exec is not in the package"
grep -q '^ */usr/bin/quiz --kiosk' "$work/root$session_exec" || fail "the kiosk session runs no kiosk"
for example in README quiz.conf lightdm.conf gdm3-custom.conf xorg.conf logind.conf; do
  [ -s "$work/root/usr/share/doc/quiz/examples/kiosk/$example" ] || fail "no kiosk example $example"
done

# Debian's own checks: no error and no warning from lintian (no overrides),
# and AppStream metadata a software centre accepts.
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian: $(grep -E '^[EW]:' "$work/lintian" | tr '\n' ' ')"
appstreamcli validate --no-net --pedantic \
  "$work/root/usr/share/metainfo/org.veradune.quiz.metainfo.xml" || fail "AppStream metadata"
grep -q '<screenshot type="default">' "$work/root/usr/share/metainfo/org.veradune.quiz.metainfo.xml" ||
  fail "no screenshot in the AppStream metadata"
for conffile in /etc/quiz/quiz.conf /etc/quiz/exams/example.exam; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx "$conffile" ||
    fail "$conffile is not a conffile"
done
zcat "$work/root/usr/share/doc/quiz/changelog.gz" | head -1 | grep -q '^quiz (1.0.0) ' ||
  fail "the changelog's first entry is not this version"

# The manual page renders without a warning and names every option --help
# names, and no other.
options() { grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u; }
man_text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l \
  "$work/root/usr/share/man/man1/quiz.1.gz" 2>"$work/man-warnings")
[ ! -s "$work/man-warnings" ] || fail "man page warnings: $(cat "$work/man-warnings")"
help_options=$("$work/root/usr/bin/quiz" --help | options)
man_options=$(options <<<"$man_text")
[ -n "$help_options" ] || fail "--help names no option"
[ "$help_options" = "$man_options" ] ||
  fail "--help and the man page name different options: $(diff <(echo "$help_options") \
       <(echo "$man_options") | tr '\n' ' ')"

# The shipped configuration file, every line commented out, changes nothing
# (read by the build tree's program, the only one that takes the machine's
# file from QUIZ_MACHINE_CONFIG); and the user's own is somewhere empty.
export XDG_CONFIG_HOME="$work/config"
[ "$(QUIZ_MACHINE_CONFIG="$work/root/etc/quiz/quiz.conf" "$build/quiz" --export-bank json)" = \
  "$("$work/root/usr/bin/quiz" --export-bank json)" ] ||
  fail "the shipped configuration file changes the bank"
# The shipped example exam is one the program sits: its bank, the built-in one.
[ "$("$work/root/usr/bin/quiz" --exam "$work/root/etc/quiz/exams/example.exam" \
    --export-bank json)" = "$("$work/root/usr/bin/quiz" --export-bank json)" ] ||
  fail "the shipped example exam cannot be sat"
# The installed program never lets the environment replace the machine's
# file: one that would refuse every start is not read.
printf 'nonsense\n' >"$work/forged.conf"
export QUIZ_MACHINE_CONFIG="$work/forged.conf"
status=0
"$build/quiz" --export-bank json >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "the build tree's program did not read QUIZ_MACHINE_CONFIG"
"$work/root/usr/bin/quiz" --export-bank json >/dev/null ||
  fail "the installed program read its machine's file from QUIZ_MACHINE_CONFIG"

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
[ "$header" = $'attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent,bank_sha256,pass_mark,passed,exam,exam_id,over_attempts\r' ] ||
  fail "--export-results printed: $header"
# So is the markup module, for a bank in HTML.
printf '<quiz><question type="truefalse"><questiontext><text>&lt;b&gt;Sure?&lt;/b&gt;</text></questiontext><answer fraction="0"><text>true</text></answer><answer fraction="100"><text>false</text></answer></question></quiz>' >"$work/bank.xml"
exported=$("$work/root/usr/bin/quiz" --bank "$work/bank.xml" --export-bank aiken) ||
  fail "a Moodle XML bank in HTML"
[ "$exported" = $'Sure?\nA. True\nB. False\nANSWER: B' ] || fail "--export-bank printed: $exported"

echo "package test: $(basename "$deb") passed"
