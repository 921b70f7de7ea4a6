#!/usr/bin/env bash
# Prints, comma-separated, the Debian packages that hold the QML modules the client's QML imports,
# as found by Qt's own import scanner and dpkg: what dpkg-shlibdeps cannot see.
set -euo pipefail
cd "$(dirname "$0")/.."
qml_dir=$(qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)
scanner=$(qtpaths6 --query QT_INSTALL_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)/qmlimportscanner
"$scanner" -rootPath src -importPath "$qml_dir" 2>/dev/null \
  | python3 -c '
import json, sys
for e in json.load(sys.stdin):
    if e.get("type") == "module" and e.get("path"):
        print(e["path"] + "/qmldir")' \
  | sort -u | xargs -r dpkg -S 2>/dev/null | cut -d: -f1 | sort -u | paste -sd, | sed 's/,/, /g'
