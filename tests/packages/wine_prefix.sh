# A fresh Wine prefix for one package test, and what the tests ask of it. Sourced by
# installer_under_wine and msi_under_wine, which run inside a private network namespace and
# an X display; PROBE must name the page probe (a page on 127.0.0.1:8765 is how they see a
# Tallisk serve).

export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/tallisk-package-wine-XXXXXX)
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_prefix_end() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap wine_prefix_end EXIT
wine wineboot -i >/dev/null 2>&1

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }

# A registry value as reg shows it, or nothing.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# Every value below a key, "name=data" a line, or nothing when there is no such key.
reg_values() {
  wine reg query "$1" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    \(.*[^ ]\) *REG_[A-Z_]* *\(.*\)$/\1=\2/p'
}
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }

# Linux ids of the processes running a tallisk.exe in this prefix.
tallisk_pids() {
  local pid
  for pid in $(pgrep -f 'tallisk\.exe' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      echo "$pid"
  done
  return 0
}
# Waits up to 30 s for a page with this origin to get the answer wanted (101, 403).
page_gets() {
  local origin=$1 wanted=$2 got
  for _ in $(seq 150); do
    got=$("$PROBE" "$origin" 2>/dev/null | head -n 1 || true)
    [ "$got" = "$wanted" ] && return 0
    sleep 0.2
  done
  echo "a page from $origin got [$got], not $wanted" >&2
  return 1
}
gone_within() {  # gone_within SECONDS PID...
  local seconds=$1; shift
  for _ in $(seq $((seconds * 5))); do
    local alive=false pid
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=true; done
    $alive || return 0
    sleep 0.2
  done
  return 1
}
# shellcheck source=signature.sh
. "$(dirname "${BASH_SOURCE[0]}")/signature.sh"
