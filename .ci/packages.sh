# The Debian packages that run.sh (play) and test.sh (test) need, and the
# check both make before they build. Sourced, not run.

play_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev)
test_packages=("${play_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev)

# Whether what a package brings is here: its command, or its library as
# pkg-config knows it (without pkg-config, what dpkg says).
package_present() {
  case "$1" in
    cmake) command -v cmake >/dev/null ;;
    ninja-build) command -v ninja >/dev/null ;;
    g++) command -v g++ >/dev/null ;;
    pkg-config) command -v pkg-config >/dev/null ;;
    *)
      local module
      case "$1" in
        libsdl2-dev) module=sdl2 ;;
        libpng-dev) module=libpng ;;
        libgtest-dev) module=gtest ;;
        libgmock-dev) module=gmock ;;
        libbenchmark-dev) module=benchmark ;;
      esac
      if command -v pkg-config >/dev/null; then
        pkg-config --exists "$module"
      else
        [ "$(dpkg-query -W -f '${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
      fi ;;
  esac
}

# Prints the packages of the list named ($1: play or test) that are missing.
missing_packages() {
  local -n list="$1_packages"
  local p out=()
  for p in "${list[@]}"; do
    package_present "$p" || out+=("$p")
  done
  echo "${out[*]}"
}

# Ends the script with the install line when packages are missing, and says
# so when a build folder belongs to someone else (left by a run as root).
need_packages() {
  local missing
  missing=$(missing_packages "$1")
  if [ -n "$missing" ]; then
    echo "${0##*/}: missing packages: $missing" >&2
    echo "Install them (as root, or with sudo in front):" >&2
    echo "    apt-get install $missing" >&2
    exit 1
  fi
  local version
  version=$(cmake --version | sed -n '1s/[^0-9]*\([0-9][0-9.]*\).*/\1/p')
  if [ "$(printf '%s\n' 3.25 "$version" | sort -V | head -1)" != 3.25 ]; then
    echo "${0##*/}: cmake $version is too old: 3.25 or later is needed (Debian 12 has it)" >&2
    exit 1
  fi
  local d
  [ "$(id -u)" -eq 0 ] && return 0
  for d in build build/*; do
    if [ -e "$d" ] && { [ ! -w "$d" ] || [ -n "$(find "$d" -maxdepth 1 ! -user "$(id -u)" -print -quit)" ]; }; then
      echo "${0##*/}: $d belongs to another user (a run as root?); remove it as root: rm -rf $PWD/build" >&2
      exit 1
    fi
  done
}
