#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the package need,
# skipping those already present so that a second run costs nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  tcl8.6-dev tk8.6-dev tk8.6
  fonts-liberation
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool x11-apps x11-utils x11-xserver-utils imagemagick libx11-dev
  openbox
  desktop-file-utils dpkg-dev lintian appstream man-db
  valgrind
  libsqlite3-dev sqlite3 libpq-dev postgresql postgresql-common libssl-dev
  nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev poppler-utils fonts-dejavu-core fonts-wqy-microhei
  libxml2-dev
  clang libclang-rt-14-dev
  chromium
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng espeak-ng pulseaudio
  pulseaudio-utils
  strace faketime
  pgbouncer
  time
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
