#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test the program.
# Idempotent: only missing packages are installed. Works as root or via sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools qt6-connectivity-dev qt6-svg-dev qt6-5compat-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
  qt6-translations-l10n # Qt's own texts (file dialogs, standard buttons) in the program's languages
  # libraries
  libedf-dev libxlsxwriter-dev libminizip-dev zlib1g-dev libssl-dev openssl
  # POSIX access control lists of the files the program replaces or makes for a record
  libacl1-dev
  # fonts compiled into the resources
  fonts-roboto-unhinted
  # locales for locale-dependent tests
  locales
  # reference checks used by tests and benchmarks
  python3 python3-numpy python3-scipy python3-pywt python3-mne python3-openpyxl biosig-tools
  libreoffice-calc-nogui poppler-utils
  # checks the autostart entries the kit writes
  desktop-file-utils
  # zip archives of records: checked and benchmarked against Info-ZIP
  zip unzip
  # reads back the PDF files the program writes
  poppler-utils
  # file systems users keep records on (exFAT, NTFS, FAT, a share showing one owner), mounted with FUSE in tests
  fuse3 exfat-fuse exfatprogs ntfs-3g dosfstools fusefat bindfs
  # the desktop's own trash tools read back what the program put in a trash
  trash-cli
  # the real program in a virtual X server, driven as a user does
  xvfb xdotool x11-apps
  # the test driver loaded into the program (tests/app/driver) speaks to the X server
  libxcb1-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales used by the locale-dependent tests.
need_locale=0
for loc in ru_RU.utf8 en_US.utf8; do
  locale -a 2>/dev/null | grep -qi "^${loc}$" || need_locale=1
done
if [ "$need_locale" -eq 1 ]; then
  for loc in "ru_RU.UTF-8 UTF-8" "en_US.UTF-8 UTF-8"; do
    grep -q "^${loc}" /etc/locale.gen 2>/dev/null || echo "$loc" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
fi
