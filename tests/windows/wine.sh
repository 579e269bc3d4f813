#!/bin/sh
# Runs a Windows program of the build under wine, in a prefix of the build's own:
#   tests/windows/wine.sh PREFIX PROGRAM.exe [ARGS...]
# The prefix is made on first use, with no display, and with no COM port mapped to a
# device of this machine (by default wine maps COM1 and on to the machine's serial
# devices, the first of which is the system console here). Its wine server stays up while programs run and
# for 30 s after the last one, so that the ports are placed once and stay as left
# (`wineserver -k` with WINEPREFIX set ends it at once). Every
# INTVELKO_COMn that the caller did not set is a switched-off simulated board, so no
# program run here opens a real port.
set -eu
# The wine command, and its server beside it: `wine` on PATH, or Debian's wine64 alone
# (on PATH, or in /usr/lib/wine, where that package puts it), as cmake/buscar_wine.cmake
# looks.
wine=$(command -v wine || command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; }) || {
  echo "wine.sh: no wine (neither wine nor wine64 on PATH, nor /usr/lib/wine/wine64)" >&2
  exit 127
}
carpeta_wine=$(dirname "$wine")
wineserver=$(command -v wineserver || command -v wineserver64 || echo "$carpeta_wine/wineserver64")
prefijo=$1
case $prefijo in /*) ;; *) prefijo=$PWD/$prefijo ;; esac
shift
export WINEPREFIX="$prefijo" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for n in 1 2 3 4; do
  eval "puesto=\${INTVELKO_COM$n+si}"
  [ -n "$puesto" ] || export "INTVELKO_COM$n=sim:apagada"
done
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefijo")"

# Under the lock: the prefix made once; then its server started if it is not running,
# and what the server's services placed at COM ports removed, but for a
# pseudo-terminal, the fake board that a test maps itself.
(
  flock 9
  if [ ! -f "$prefijo/system.reg" ]; then
    mkdir -p "$prefijo"
    "$wine" wineboot -i >/dev/null 2>&1 9>&-
    # COM1 to COM255 are left empty, so that wine maps nothing to them (a device it
    # finds still goes to COM256, removed below).
    reg="$prefijo/puertos.reg"
    {
      printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
      n=1
      while [ $n -le 255 ]; do printf '"COM%d"=""\n' $n; n=$((n + 1)); done
    } >"$reg"
    "$wine" regedit /S "$reg" >/dev/null 2>&1 9>&-
    "$wineserver" -k >/dev/null 2>&1 || true
  fi
  "$wineserver" -p30 >/dev/null 2>&1 9>&- || true
  "$wine" cmd /c exit >/dev/null 2>&1 9>&-
  for d in "$prefijo"/dosdevices/com*; do
    [ -L "$d" ] || continue
    case "$(readlink "$d")" in /dev/pts/*) ;; *) rm -f "$d" ;; esac
  done
) 9>"$prefijo.cerrojo"

exec "$wine" "$@"
