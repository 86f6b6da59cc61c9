#!/bin/bash
# deb_package_test.sh PACKAGE SAMPLESHOP: the Debian package on this machine, as an administrator
# would use it: lintian finds no error, "apt install ./zentova_..." installs the programs, the menu
# entry, the group and the shared data folder; a login of the shop's group (not root) starts the
# program on that folder; "apt remove" takes the programs away and leaves the shop's data.
# Needs root and apt; skipped (77) elsewhere and where Zentova is already installed as a package
# or a data folder already lies in /var/lib/zentova.
set -euo pipefail
package=$(realpath "$1")
sampleshop=$2
login=4242
data=/var/lib/zentova/dynamic

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "no apt on this machine"
if dpkg-query -W -f='${Status}' zentova 2>/dev/null | grep -q 'ok installed'; then
    skip "Zentova is installed as a package already"
fi
if [ -n "$(ls -A "$data" 2>/dev/null)" ]; then skip "$data holds a shop's data"; fi

work=$(mktemp -d)
program=
cleanup() {
    [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q zentova >/dev/null 2>&1 || true
    rm -rf "$data" "$work"
    rmdir /var/lib/zentova 2>/dev/null || true
}
trap cleanup EXIT

if command -v lintian >/dev/null; then
    lintian --fail-on error --no-tag-display-limit "$package" || fail "lintian reports errors"
else
    fail "lintian is not installed (scripts/test installs it)"
fi

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt install"; }
for file in /usr/lib/zentova/Zentova /usr/lib/zentova/kelvarappconfig /usr/lib/zentova/subroutines/wmsend \
            /usr/bin/zentova; do
    [ -x "$file" ] || fail "$file is not installed"
done
[ -f /usr/lib/zentova/static/LoadingRes.refc ] || fail "the resource containers are not installed"
grep -qx 'Exec=/usr/lib/zentova/Zentova' /usr/share/applications/zentova.desktop || fail "no menu entry"
grep -qx 'Exec=/usr/lib/zentova/zentova-session' /usr/share/xsessions/zentova-terminal.desktop \
    || fail "no Zentova terminal session"
[ -x /usr/lib/zentova/zentova-session ] || fail "the session program is not installed"
[ ! -e /etc/xdg/autostart/zentova-autostart.desktop ] && [ -f /usr/share/zentova/zentova-autostart.desktop ] \
    || fail "the autostart entry is not shipped switched off"
dpkg-query -W -f='${Depends}' zentova | grep -q 'libqt6core6' || fail "the Qt libraries are not declared"
getent group zentova >/dev/null || fail "no group zentova"
[ "$(stat -c '%a %U %G' "$data")" = "2770 root zentova" ] || fail "data folder: $(stat -c '%a %U %G' "$data")"
[ "$(cat /var/lib/zentova/Trevanel)" = "$(printf 'InstallLocation=/usr/lib/zentova/\nDataLocation=%s/' "$data")" ] \
    || fail "record: $(cat /var/lib/zentova/Trevanel)"

# A login of the shop's group writes the sample shop and starts the program from the menu's path.
group=$(getent group zentova | cut -d: -f3)
mkdir -p "$work/home/tmp" "$work/home/run"
chown -R "$login:$login" "$work/home"
chmod 0711 "$work"
chmod 0700 "$work/home/run"
cat > "$work/screens.json" <<'JSON'
{"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96,
              "logicalBaseDpi": 96, "dpr": 1}]}
JSON
chmod 0644 "$work/screens.json"
# With AS_LOGIN_EXEC set, the (background) shell becomes the command, so that $! is the program.
as_login() {
    ${AS_LOGIN_EXEC:+exec} env -u ZENTOVA_INSTALL_RECORDS HOME="$work/home" TMPDIR="$work/home/tmp" XDG_RUNTIME_DIR="$work/home/run" \
        QT_QPA_PLATFORM="offscreen:configfile=$work/screens.json" \
        setpriv --reuid="$login" --regid="$login" --groups="$group" "$@"
}
as_login "$sampleshop" "$data" >"$work/shop.log" 2>&1 || { cat "$work/shop.log"; fail "sampleshop"; }
AS_LOGIN_EXEC=1 as_login /usr/bin/zentova >"$work/program.log" 2>&1 &
program=$!
for _ in $(seq 600); do
    grep -q 'zentova: first screen Main shown' "$work/program.log" && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
grep -q 'zentova: first screen Main shown' "$work/program.log" || { cat "$work/program.log"; fail "the program did not start"; }
kill -9 "$program"
wait "$program" 2>/dev/null || true
program=
[ ! -e /usr/lib/zentova/dynamic ] || fail "the program wrote beside itself"
ls -A "$data" > "$work/data.before"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q zentova >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt remove"; }
[ ! -e /usr/lib/zentova/Zentova ] || fail "the program stays after apt remove"
[ ! -e /usr/share/applications/zentova.desktop ] || fail "the menu entry stays after apt remove"
[ ! -e /var/lib/zentova/Trevanel ] || fail "the record stays after apt remove"
ls -A "$data" > "$work/data.after"
cmp -s "$work/data.before" "$work/data.after" || fail "apt remove changed the data folder"
[ -s "$data/CFG.dynamic" ] || fail "the shop's settings are gone"
echo "PASSED"
