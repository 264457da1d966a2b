#!/usr/bin/env bash
# cpack -G DEB on the build directory given, the package unpacked with
# dpkg -x into a fresh tree (no root, no dpkg database), and the unpacked
# programs run: --version (the project's version, given second), then a run
# on the sample board. Run as root (in CI it must be), the package is then installed for real,
# its program and manual page found where Debian puts them, the README's
# crontab job run under cron's PATH, and the package removed.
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

if [ "$(id -u)" -ne 0 ]; then
  # In CI the install is part of the test: not run as root, it fails.
  [ -z "${CI:-}" ] || { echo "package: not root in CI, so not installed with apt-get"; exit 1; }
  echo "package: not root, so not installed with apt-get"
elif dpkg -s vacant > /dev/null 2>&1; then
  # Another copy is the machine's own: it is neither replaced nor removed.
  [ "${CI:-}" != "true" ] || { echo "vacant is installed already on a CI machine"; exit 1; }
  echo "package: vacant is installed on this machine already; not installed again"
else
  # apt-get waits for the package database where another install holds it;
  # flock keeps two runs of this test from installing at once.
  apt_options=(-y -qq -o DPkg::Lock::Timeout=300)
  exec 9> /tmp/vacant-package-test.lock
  flock 9
  trap 'DEBIAN_FRONTEND=noninteractive apt-get remove "${apt_options[@]}" vacant > /dev/null 2>&1 ||
        true; rm -rf "$work"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install "${apt_options[@]}" --no-install-recommends \
    "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "apt-get install failed"; exit 1; }
  [ "$(/usr/bin/vacant --version)" = "VACANT $project_version, for Wildcat 3.x BBS data files" ] ||
    { echo "the installed vacant says: $(/usr/bin/vacant --version)"; exit 1; }
  manual="$(man -w vacant)"
  [ "$manual" = /usr/share/man/man1/vacant.1.gz ] || { echo "man -w vacant: $manual"; exit 1; }
  # The README's crontab job: cron's own PATH holds the package's /usr/bin.
  rm -f "$work/dosc/wc30/VACANT.BAT"
  job="$(env -i PATH=/usr/bin:/bin sh -c "cd '$work/dosc/wc30' && vacant /AUTO > /dev/null" 2>&1)" ||
    { echo "the crontab job fails with the package installed: $job"; exit 1; }
  [ -z "$job" ] && [ -f "$work/dosc/wc30/VACANT.BAT" ] || { echo "the crontab job: $job"; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get remove "${apt_options[@]}" vacant > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "apt-get remove failed"; exit 1; }
  trap 'rm -rf "$work"' EXIT
  [ ! -e /usr/bin/vacant ] || { echo "apt-get remove left /usr/bin/vacant"; exit 1; }
  echo "package: installed with apt-get, run, and removed"
fi
echo "package: $(basename "$deb") installs and runs"
