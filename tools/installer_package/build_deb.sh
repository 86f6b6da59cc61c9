#!/bin/sh
# build_deb.sh PROGRAM_FOLDER DEBIAN_FILES VERSION WORK_FOLDER OUTPUT
# Makes the Debian package of Zentova from an installation's program folder (the programs,
# static/ and subroutines/, as the setup file carries them): the programs in /usr/lib/zentova
# with /usr/bin/zentova, the menu entry and its icon, the manual page, the documentation, the
# library dependencies found by dpkg-shlibdeps, and the maintainer scripts that create the
# shared data folder.
set -eu

program=$1
files=$2
version=$3
work=$4
output=$5

root=$work/root
rm -rf "$work"
mkdir -p "$root/DEBIAN" "$root/usr/lib/zentova" "$root/usr/bin" "$root/usr/share/applications" \
    "$root/usr/share/doc/zentova" "$root/usr/share/man/man1" "$root/usr/share/icons/hicolor/scalable/apps"
cp -R "$program/." "$root/usr/lib/zentova/"

# Programs lose their symbols; every file gets the modes a package installs with.
elves=
for file in $(find "$root/usr/lib/zentova" -type f | sort); do
    if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
        chmod 0755 "$file"
        elves="$elves $file"
    elif [ "$(head -c 2 "$file")" = '#!' ]; then
        chmod 0755 "$file"
    else
        chmod 0644 "$file"
    fi
done
find "$root" -type d -exec chmod 0755 {} +
ln -s ../lib/zentova/Zentova "$root/usr/bin/zentova"

install -m 0644 "$files/zentova.desktop" "$root/usr/share/applications/zentova.desktop"
# The icon travels in the program folder too (the setup file's menu entry names it there).
mv "$root/usr/lib/zentova/zentova.svg" "$root/usr/share/icons/hicolor/scalable/apps/zentova.svg"
gzip -9n < "$files/zentova.1" > "$root/usr/share/man/man1/zentova.1.gz"
chmod 0644 "$root/usr/share/man/man1/zentova.1.gz"
install -m 0644 "$files/copyright" "$root/usr/share/doc/zentova/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(LC_ALL=C date -R -u -d @${SOURCE_DATE_EPOCH:-$(date +%s)})/" \
    "$files/changelog.in" | gzip -9n > "$root/usr/share/doc/zentova/changelog.gz"
chmod 0644 "$root/usr/share/doc/zentova/changelog.gz"
install -m 0755 "$files/postinst" "$files/postrm" "$root/DEBIAN/"

# The libraries the programs link, as Debian package dependencies.
mkdir -p "$work/shlibs/debian"
printf 'Source: zentova\n\nPackage: zentova\nArchitecture: any\n' > "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O $elves 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$(dpkg --print-architecture)/" -e "s/@SIZE@/$size/" \
    -e "s/@DEPENDS@/adduser, $depends/" "$files/control.in" > "$root/DEBIAN/control"

dpkg-deb --build --root-owner-group -Zxz "$root" "$output" >/dev/null
