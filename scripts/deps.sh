#!/bin/sh
# Installs what Pentaro needs to build, run and test on Debian 12, skipping what is there.
set -eu
packages="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n libqt6svg6 libgl-dev
  libfluidsynth-dev librtmidi-dev libsndfile1-dev timgm6mb-soundfont
  libjack-jackd2-dev libasound2-dev libpulse-dev
  libgtest-dev libgmock-dev fonts-dejavu-core fonts-noto-core desktop-file-utils appstream"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
