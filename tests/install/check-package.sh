#!/usr/bin/env bash
# Checks a built Debian package: it holds the program, its shared data, the
# desktop's files below /usr and its copyright file and changelog, depends on
# the libraries the program opens on first use as well as on those it links,
# recommends Qt's Wayland platform, and lintian finds no error in it.
# Usage: check-package.sh DEB
set -euo pipefail
deb=$1
files=$(dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//')
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
failed=0
for path in \
  ./usr/bin/kolvarin \
  ./usr/share/applications/kolvarin.desktop \
  ./usr/share/icons/hicolor/16x16/apps/kolvarin.png \
  ./usr/share/icons/hicolor/256x256/apps/kolvarin.png \
  ./usr/share/icons/hicolor/scalable/apps/kolvarin.svg \
  ./usr/share/metainfo/org.kolvarin.Kolvarin.metainfo.xml \
  ./usr/share/man/man1/kolvarin.1.gz \
  ./usr/share/kolvarin/data/languages/English.klang \
  ./usr/share/kolvarin/data/db/audioformats.xml \
  ./usr/share/kolvarin/data/db/videoformats.xml \
  ./usr/share/kolvarin/data/skins/base.kskz \
  ./usr/share/kolvarin/data/presets/Flat.keqp \
  ./usr/share/kolvarin/data/icons/mp3.ico \
  ./usr/share/kolvarin/data/icons/dvd.ico \
  "./usr/share/kolvarin/data/dsgraphs/Kolvarin Codec Pack.kgraph" \
  "./usr/share/kolvarin/data/dvdgraphs/Kolvarin Codec Pack.kgraph" \
  ./usr/share/doc/kolvarin/copyright \
  ./usr/share/doc/kolvarin/changelog.gz; do
  if ! grep -qxF "$path" <<<"$files"; then
    echo "missing from the package: $path"
    failed=1
  fi
done
for lib in libqt6widgets6 libdvdnav4 libavcodec libsdl2; do
  if ! grep -q "\b$lib" <<<"$depends"; then
    echo "no dependency on $lib: $depends"
    failed=1
  fi
done
if ! grep -q "\bqt6-wayland\b" <<<"$recommends"; then
  echo "qt6-wayland is not recommended: $recommends"
  failed=1
fi
# Warnings are shown; an error (a line "E: ...") fails the check.
# (lintian's status is 1 for errors, more when it could not check).
status=0
lint=$(lintian --tag-display-limit 0 "$deb" 2>&1) || status=$?
[ -z "$lint" ] || echo "$lint"
if [ "$status" -gt 1 ] || grep -q '^E: ' <<<"$lint"; then
  echo "lintian reports errors (status $status)"
  failed=1
fi
[ "$failed" = 0 ] && echo "The package holds every file, names its libraries and has no lintian error: $deb"
exit "$failed"
