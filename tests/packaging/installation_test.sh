#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file a desktop expects, valid; the installed
# client draws its home page; the installed server answers /health.
# Usage: installation_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/velaro bin/velaro-server \
  share/applications/app.velaro.Velaro.desktop \
  share/metainfo/app.velaro.Velaro.metainfo.xml \
  share/icons/hicolor/scalable/apps/app.velaro.Velaro.svg \
  share/icons/hicolor/48x48/apps/app.velaro.Velaro.png \
  share/icons/hicolor/256x256/apps/app.velaro.Velaro.png \
  share/man/man1/velaro.1.gz share/man/man1/velaro-server.1.gz \
  lib/systemd/system/velaro-server.service; do
  [ -e "$prefix/$f" ] || { echo "absent de l'installation : $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/app.velaro.Velaro.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/app.velaro.Velaro.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$prefix/share/metainfo/app.velaro.Velaro.metainfo.xml"
# The manual pages read without a roff warning, and whatis finds their NAME line.
for page in velaro velaro-server; do
  man_gz=$prefix/share/man/man1/$page.1.gz
  avertissements=$(zcat "$man_gz" | LC_ALL=C.UTF-8 groff -man -ww -z -K utf-8 2>&1 || true)
  [ -z "$avertissements" ] || { echo "page de manuel $page :"; echo "$avertissements"; exit 1; }
  lexgrog "$man_gz" >/dev/null || { echo "page de manuel $page : section NOM illisible"; exit 1; }
done
# The unit names the server under the prefix chosen at configure time (/usr for the package).
grep -q "^ExecStart=/.*/bin/velaro-server --db /var/lib/velaro-server/" "$prefix/lib/systemd/system/velaro-server.service" || {
  echo "ExecStart ne désigne pas velaro-server"; exit 1; }
# The unit as systemd reads it (no systemd needed): no warning, and its exposure stays low. Checked
# on a copy that starts the server of this prefix, since the configured one may not be installed.
sed "s|^ExecStart=[^ ]*|ExecStart=$prefix/bin/velaro-server|" \
  "$prefix/lib/systemd/system/velaro-server.service" >"$tmp/velaro-server.service"
verification=$(systemd-analyze verify "$tmp/velaro-server.service" 2>&1) \
  && [ -z "$verification" ] || { echo "unité systemd :"; echo "$verification"; exit 1; }
systemd-analyze security --offline=yes --threshold=15 "$tmp/velaro-server.service" >"$tmp/securite.out" 2>&1 || {
  echo "unité systemd trop exposée :"; grep -v '✓' "$tmp/securite.out"; exit 1; }

# The installed client, on its own empty home, up to its first frame.
mkdir -p "$tmp/home"
run_x=()
[ -n "${DISPLAY:-}" ] || run_x=(xvfb-run -a)
if ! HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config \
  DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb VELARO_BENCH_PREMIERE_IMAGE=1 \
  timeout 120 "${run_x[@]}" "$prefix/bin/velaro" >"$tmp/client.out" 2>&1 \
  || ! grep -q premiere-image "$tmp/client.out"; then
  echo "le client installé n'a pas affiché sa page d'accueil :"; cat "$tmp/client.out"; exit 1
fi

# The installed server on a free port.
"$prefix/bin/velaro-server" --port 0 --db "$tmp/serveur.sqlite" >"$tmp/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 300); do
  grep -q "listening on" "$tmp/server.out" && break
  sleep 0.1
done
url=$(grep -o 'http://127.0.0.1:[0-9]*' "$tmp/server.out" | head -1)
[ -n "$url" ] || { echo "le serveur installé n'a pas démarré :"; cat "$tmp/server.out"; exit 1; }
curl -fsS "$url/api/v1/health" >/dev/null
echo "installation complète et fonctionnelle"
