#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and unpacks
# QDarkStyleSheet's style sheet and icons into .deps/ (its Debian package
# would pull in PyQt5 and WebKit; only its files are compiled in).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ qtbase5-dev qtbase5-dev-tools pybind11-dev swig python3-dev python3-pytest
          libgtest-dev libgmock-dev nlohmann-json3-dev xvfb xauth fonts-dejavu-core imagemagick)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  updated=1
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi

if [ ! -f .deps/qdarkstyle/usr/lib/python3/dist-packages/qdarkstyle/dark/darkstyle.qss ]; then
  [ $updated -eq 1 ] || $SUDO apt-get update
  tmp=$(mktemp -d)
  (cd "$tmp" && apt-get download python3-qdarkstyle)
  rm -rf .deps/qdarkstyle && mkdir -p .deps/qdarkstyle
  dpkg-deb -x "$tmp"/python3-qdarkstyle_*.deb .deps/qdarkstyle
  rm -rf "$tmp"
fi
