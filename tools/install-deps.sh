#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs:
#
#   install-deps.sh run          to build the program and run it
#   install-deps.sh test         the same, and what the tests and benchmarks use
#   install-deps.sh run --list   prints the packages of a set, one a line,
#   install-deps.sh test --list  and installs nothing
#
# Idempotent: only missing packages are installed. Works as root or through
# sudo (a user who is not root is asked for the password once).
set -euo pipefail

usage() {
  sed -n '2,10p' "$0" >&2
  exit 2
}

# Building the program and running it on a desktop.
RUN_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools qt6-connectivity-dev qt6-svg-dev qt6-5compat-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  qt6-translations-l10n # Qt's own texts (file dialogs, standard buttons) in the program's languages
  # libraries
  libedf-dev libxlsxwriter-dev libminizip-dev zlib1g-dev libssl-dev
  # POSIX access control lists of the files the program replaces or makes for a record
  libacl1-dev
  # fonts compiled into the resources, and a font for the glyphs they lack
  fonts-roboto-unhinted fonts-dejavu-core
  # opens the exports (XLSX, CSV, PDF) with the desktop's program for them
  xdg-utils
  # the Bluetooth service that finds and connects the belts and headsets
  bluez
)

# Only the tests and benchmarks use these.
TEST_PACKAGES=(
  # locales for locale-dependent tests
  locales
  # reference checks used by tests and benchmarks
  python3 python3-numpy python3-scipy python3-pywt python3-mne python3-openpyxl biosig-tools
  # the workbooks the program writes, opened and converted by a real office suite
  libreoffice-calc-nogui
  # reads back the PDF files the program writes
  poppler-utils
  # checks the autostart entries the kit writes
  desktop-file-utils
  # zip archives of records: checked and benchmarked against Info-ZIP
  zip unzip
  # signatures and a certificate checked against the openssl command line
  openssl
  # file systems users keep records on (exFAT, NTFS, FAT, a share showing one owner), mounted with FUSE in tests
  fuse3 exfat-fuse exfatprogs ntfs-3g dosfstools fusefat bindfs
  # the desktop's own trash tools read back what the program put in a trash
  trash-cli
  # the real program in a virtual X server, driven as a user does (xwd of x11-apps
  # takes pictures of that server's screen)
  xvfb xdotool x11-apps
  # the test driver loaded into the program (tests/app/driver) speaks to the X server
  libxcb1-dev
)

list=0
set_name=""
for argument in "$@"; do
  case $argument in
    run | test) set_name=$argument ;;
    --list) list=1 ;;
    *) usage ;;
  esac
done
[ -n "$set_name" ] || usage

PACKAGES=("${RUN_PACKAGES[@]}")
if [ "$set_name" = test ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

# Root's rights, asked for only when something is to be installed.
SUDO=()
need_root() {
  [ "$(id -u)" -ne 0 ] || return 0
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: installing packages needs root: run it as root, or install sudo and give this user its rights" >&2
    exit 1
  fi
  SUDO=(sudo)
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  need_root
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$set_name" = test ] || exit 0

# Locales used by the locale-dependent tests.
need_locale=0
for loc in ru_RU.utf8 en_US.utf8; do
  locale -a 2>/dev/null | grep -qi "^${loc}$" || need_locale=1
done
if [ "$need_locale" -eq 1 ]; then
  need_root
  for loc in "ru_RU.UTF-8 UTF-8" "en_US.UTF-8 UTF-8"; do
    grep -q "^${loc}" /etc/locale.gen 2>/dev/null || echo "$loc" | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${SUDO[@]}" locale-gen >/dev/null
fi
