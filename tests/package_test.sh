#!/usr/bin/env bash
# cpack -G DEB on the build directory given, the package unpacked with
# dpkg -x into a fresh tree (no root, no dpkg database), and the unpacked
# programs run: --version (the project's version, given second), then a run
# on the sample board.
set -euo pipefail
build="$1"
project_version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" > "$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/*.deb)"
# Read whole before grep -q ends early: a writer cut off by SIGPIPE would fail the pipeline.
info="$(dpkg-deb --info "$deb")"
grep -q "Package: vacant" <<< "$info"
contents="$(dpkg-deb --contents "$deb")"
for path in ./usr/bin/vacant ./usr/bin/vacant-mkboard ./usr/share/man/man1/vacant.1.gz \
            ./usr/share/man/man1/vacant-mkboard.1.gz ./usr/share/doc/vacant/LICENSE \
            ./usr/share/doc/vacant/README.md ./usr/share/doc/vacant/NEWS.md \
            ./usr/share/doc/vacant/copyright ./usr/share/doc/vacant/changelog.gz; do
  grep -q " $path\$" <<< "$contents" || { echo "package lacks $path"; exit 1; }
done

# Debian's own checks find no error (scripts/setup.sh installs lintian).
if command -v lintian > /dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; echo "lintian found errors"; exit 1; }
elif [ "${CI:-}" = "true" ]; then
  echo "lintian is missing (scripts/setup.sh installs it)"; exit 1
else
  echo "package: lintian is missing, not run (scripts/setup.sh installs it)"
fi

dpkg -x "$deb" "$work/root"
version="$("$work/root/usr/bin/vacant" --version)"
[ "$version" = "VACANT $project_version, for Wildcat 3.x BBS data files" ] ||
  { echo "unexpected version line: $version"; exit 1; }

"$work/root/usr/bin/vacant-mkboard" "$work/dosc" > /dev/null
cd "$work/dosc/wc30"
status=0
env -i PATH=/nonexistent VACANT_DRIVE_C="$work/dosc" "$work/root/usr/bin/vacant" /PATH \
  > "$work/screen" 2> "$work/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$work/screen" "$work/stderr"; echo "status $status"; exit 1; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; exit 1; }
grep -q "C:\\\\WC30\\\\FILES\\\\GAMES\\\\100%FUN.ZIP" VACANT.RPT ||
  { echo "VACANT.RPT lacks the sample's entries"; exit 1; }
echo "package: $(basename "$deb") installs and runs"
