#!/bin/bash
# deb_package_test.sh PACKAGE SETUP_FILE: the Debian package on this machine, as an administrator
# would use it, beside the setup file's installation: lintian finds no error and none of the tags
# a package must not have; "apt install ./zentova_..." installs the programs, the menu entry,
# the manual page, the group and the shared data folder; the first start of the installed
# program asks for the modules and waits; the package's sample-shop tool writes the sample
# restaurant as a login of the shop's group (not root), and the program starts on it. Then both
# orders of the two installation forms: setup file then package, package then setup file: both
# programs start on the one shared data folder, the package's files stay as installed (dpkg
# --verify), and "apt remove" leaves the setup file's installation and the shop's data.
# Needs root and apt; skipped (77) elsewhere and where Zentova is installed already (as a
# package, in /opt/Marvento/Zentova or with a record or data in /var/lib/zentova).
set -euo pipefail
package=$(realpath "$1")
setup_file=$(realpath "$2")
login=4242
data=/var/lib/zentova/dynamic
record=/var/lib/zentova/Trevanel
opt_program=/opt/Marvento/Zentova
menu=/usr/local/share/applications/Zentova

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "no apt on this machine"
if dpkg-query -W -f='${Status}' zentova 2>/dev/null | grep -q 'ok installed'; then
    skip "Zentova is installed as a package already"
fi
[ ! -e "$opt_program" ] || skip "Zentova is installed in $opt_program already"
[ ! -e "$record" ] || skip "$record records an installation already"
if [ -n "$(ls -A "$data" 2>/dev/null)" ]; then skip "$data holds a shop's data"; fi
setpriv --reuid="$login" --regid="$login" --clear-groups true 2>/dev/null || skip "setpriv cannot change the user here"

work=$(mktemp -d)
program=
cleanup() {
    [ -n "$program" ] && kill -9 "$program" 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q zentova >/dev/null 2>&1 || true
    rm -rf "$data" "$work" "$opt_program" "$menu" "$record"
    rmdir /opt/Marvento /var/lib/zentova 2>/dev/null || true
}
trap cleanup EXIT

if command -v lintian >/dev/null; then
    lintian --fail-on error --display-info --no-tag-display-limit "$package" >"$work/lintian.log" 2>&1 \
        || { cat "$work/lintian.log"; fail "lintian reports errors"; }
    for tag in no-manual-page desktop-entry-lacks-icon-entry desktop-entry-lacks-keywords-entry; do
        if grep -q ": $tag" "$work/lintian.log"; then cat "$work/lintian.log"; fail "lintian: $tag"; fi
    done
else
    fail "lintian is not installed (scripts/test installs it)"
fi

apt_install() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >"$work/apt.log" 2>&1 \
        || { cat "$work/apt.log"; fail "apt install"; }
}
apt_remove() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q zentova >"$work/apt.log" 2>&1 \
        || { cat "$work/apt.log"; fail "apt remove"; }
}
# The package's files as it installed them: no file of it changed by the other installation.
verify_package() {
    local changed
    changed=$(dpkg --verify zentova) || true
    [ -z "$changed" ] || fail "the package's files changed ($1): $changed"
}

cat > "$work/screens.json" <<'JSON'
{"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96,
              "logicalBaseDpi": 96, "dpr": 1}]}
JSON
chmod 0644 "$work/screens.json"

# The setup file, run by root with the machine's own places, answering every page as Next would.
run_setup_file() {
    mkdir -p "$work/root/tmp"
    env -u ZENTOVA_INSTALL_RECORDS -u ZENTOVA_PROGRAM_FILES -u ZENTOVA_SYSTEM_APPLICATIONS \
        ZENTOVA_INSTALL_UNATTENDED=1 HOME="$work/root" TMPDIR="$work/root/tmp" \
        QT_QPA_PLATFORM="offscreen:configfile=$work/screens.json" "$setup_file" >"$work/setup.log" 2>&1 \
        || { cat "$work/setup.log"; fail "the setup file ($1)"; }
}

# The shop's login, with a home of its own.
group=
mkdir -p "$work/home/tmp" "$work/home/run"
chown -R "$login:$login" "$work/home"
chmod 0711 "$work"
chmod 0700 "$work/home/run"
# With AS_LOGIN_EXEC set, the (background) shell becomes the command, so that $! is the program.
as_login() {
    ${AS_LOGIN_EXEC:+exec} env -u ZENTOVA_INSTALL_RECORDS HOME="$work/home" TMPDIR="$work/home/tmp" XDG_RUNTIME_DIR="$work/home/run" \
        QT_QPA_PLATFORM="offscreen:configfile=$work/screens.json" \
        setpriv --reuid="$login" --regid="$login" --groups="$group" "$@"
}
# Starts a program as the login and waits until its log shows the text; the program is then ended.
starts_to() {
    local text=$1 log=$work/program.log
    shift
    AS_LOGIN_EXEC=1 as_login "$@" >"$log" 2>&1 &
    program=$!
    for _ in $(seq 600); do
        grep -q "$text" "$log" && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "$text" "$log" || { cat "$log"; fail "$* did not reach \"$text\""; }
    # What waits for the owner is still there.
    kill -0 "$program" 2>/dev/null || { cat "$log"; fail "$* ended after \"$text\""; }
    kill -9 "$program"
    wait "$program" 2>/dev/null || true
    program=
}
both_start() {
    for started in /usr/bin/zentova "$opt_program/Zentova"; do
        starts_to 'zentova: first screen Main shown' "$started"
    done
    [ ! -e /usr/lib/zentova/dynamic ] && [ ! -e "$opt_program/dynamic" ] || fail "a program wrote beside itself"
}

# The package alone.
apt_install
for file in /usr/lib/zentova/Zentova /usr/lib/zentova/kelvarappconfig /usr/lib/zentova/sampleshop \
            /usr/lib/zentova/subroutines/wmsend /usr/bin/zentova; do
    [ -x "$file" ] || fail "$file is not installed"
done
[ -f /usr/lib/zentova/static/LoadingRes.refc ] || fail "the resource containers are not installed"
[ -f /usr/share/man/man1/zentova.1.gz ] || fail "no manual page"
[ -f /usr/share/icons/hicolor/scalable/apps/zentova.svg ] || fail "no icon"
grep -qx 'Exec=/usr/lib/zentova/Zentova' /usr/share/applications/zentova.desktop || fail "no menu entry"
grep -qx 'Icon=zentova' /usr/share/applications/zentova.desktop || fail "the menu entry has no icon"
dpkg-query -W -f='${Depends}' zentova | grep -q 'libqt6core6' || fail "the Qt libraries are not declared"
getent group zentova >/dev/null || fail "no group zentova"
group=$(getent group zentova | cut -d: -f3)
[ "$(stat -c '%a %U %G' "$data")" = "2770 root zentova" ] || fail "data folder: $(stat -c '%a %U %G' "$data")"
[ "$(cat "$record")" = "$(printf 'DataLocation=%s/\nPackageLocation=/usr/lib/zentova/' "$data")" ] \
    || fail "record: $(cat "$record")"

# Its first start asks for the modules and waits for the owner (what follows is the first-start
# test of the terminal's own tests).
starts_to 'zentova: modules asked' /usr/bin/zentova
[ ! -e "$data/BLD.dynamic" ] || fail "a first start that was not answered kept its modules"

# Package, then setup file: the setup file installs beside the package, which it leaves whole.
as_login /usr/lib/zentova/sampleshop "$data" >"$work/shop.log" 2>&1 || { cat "$work/shop.log"; fail "sampleshop"; }
run_setup_file "after the package"
[ -x "$opt_program/Zentova" ] || fail "the setup file did not install into $opt_program"
verify_package "setup file after the package"
[ "$(cat "$record")" = "$(printf 'InstallLocation=%s/\nDataLocation=%s/\nPackageLocation=/usr/lib/zentova/' \
    "$opt_program" "$data")" ] || fail "record after the setup file: $(cat "$record")"
both_start
# The setup file again upgrades its own installation, never the package's.
run_setup_file "upgrade beside the package"
verify_package "setup file upgrade"
both_start

# "apt remove" takes the package's line and leaves the setup file's installation and the data.
ls -A "$data" > "$work/data.before"
apt_remove
[ ! -e /usr/lib/zentova/Zentova ] || fail "the program stays after apt remove"
[ ! -e /usr/share/applications/zentova.desktop ] || fail "the menu entry stays after apt remove"
[ "$(cat "$record")" = "$(printf 'InstallLocation=%s/\nDataLocation=%s/' "$opt_program" "$data")" ] \
    || fail "record after apt remove: $(cat "$record")"
ls -A "$data" > "$work/data.after"
cmp -s "$work/data.before" "$work/data.after" || fail "apt remove changed the data folder"
[ -s "$data/CFG.dynamic" ] || fail "the shop's settings are gone"
starts_to 'zentova: first screen Main shown' "$opt_program/Zentova"

# Setup file, then package: the package keeps the setup file's line.
apt_install
[ "$(cat "$record")" = "$(printf 'InstallLocation=%s/\nDataLocation=%s/\nPackageLocation=/usr/lib/zentova/' \
    "$opt_program" "$data")" ] || fail "record after the package: $(cat "$record")"
verify_package "package after the setup file"
both_start
[ -s "$data/CFG.dynamic" ] || fail "the shop's settings are gone"
echo "PASSED"
