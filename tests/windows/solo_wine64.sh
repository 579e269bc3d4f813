#!/bin/sh
# Where Debian's wine64 package is installed alone, no `wine` command is on PATH: the
# build still finds wine (cmake/buscar_wine.cmake), and the runner runs the Windows
# programs with it (wine.sh). A PATH is made here of this machine's commands without
# wine's, so that only /usr/lib/wine/wine64 is left.
#   solo_wine64.sh SOURCES BUILD_WIN
set -eu
fuentes=$1
build=$2
[ -x /usr/lib/wine/wine64 ] || { echo "no /usr/lib/wine/wine64 on this machine: install wine64" >&2; exit 1; }
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for f in /usr/bin/* /bin/*; do
  n=$(basename "$f")
  case $n in wine*) continue ;; esac
  [ -e "$bin/$n" ] || ln -s "$f" "$bin/$n"
done
if PATH=$bin command -v wine >/dev/null 2>&1; then
  echo "wine is still on the PATH made here" >&2
  exit 1
fi

encontrado=$(PATH=$bin cmake -P "$fuentes/cmake/buscar_wine.cmake" 2>&1)
[ "$encontrado" = "INTVELKO_WINE=/usr/lib/wine/wine64" ] || { echo "the build found: $encontrado" >&2; exit 1; }

# A prefix of its own: the other tests run theirs meanwhile with the `wine` command.
salida=$(PATH=$bin "$fuentes/tests/windows/wine.sh" "$build/wine64_solo" "$build/velkosim.exe" --version 2>&1) || {
  echo "wine.sh with wine64 alone failed: $salida" >&2
  exit 1
}
case $salida in
  *velkosim*) echo "wine64 alone: $salida" ;;
  *) echo "velkosim.exe under wine64 alone printed: $salida" >&2; exit 1 ;;
esac
