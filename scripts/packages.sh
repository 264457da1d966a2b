# Sourced by the scripts that install from Debian's packages: have_pkg asks
# whether a package is installed, install_missing installs those of its
# arguments that are not (through sudo when not run as root), updating the
# package lists before the first install of the script, and again after
# apt_lists_stale is set (a new architecture).
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
apt_lists_stale=1
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
install_missing() {
  local need=() pkg
  for pkg in "$@"; do have_pkg "$pkg" || need+=("$pkg"); done
  [ ${#need[@]} -gt 0 ] || return 0
  echo "$(basename "$0" .sh): installing ${need[*]}"
  if [ -n "$apt_lists_stale" ]; then
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt_lists_stale=""
  fi
  # Another install on the machine (a second build, unattended upgrades) is
  # waited for rather than failed on.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${need[@]}"
}
