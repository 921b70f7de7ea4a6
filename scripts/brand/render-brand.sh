#!/usr/bin/env bash
# Redraws assets/brand/*.png from render_brand.cpp (needs qt6-base-dev and g++).
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC scripts/brand/render_brand.cpp -o "$tmp/render_brand" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render_brand" assets/brand assets/fonts/Nunito-Bold.ttf
