#!/usr/bin/env bash
# What a Debian user gets from the build: `cmake --install` into a temporary DESTDIR and
# the .deb from CPack must hold the same files, the programs must run from where they
# land, the package must name its runtime libraries and carry its licence and changelog
# as Debian names them, and the manual pages must render without warnings and document
# every option of the simulated board.
# Arguments: the build folder, the source folder, cmake, cpack.
# No "grep -q" at the end of a pipe: with pipefail, a writer cut short by grep's early exit
# would fail the check at random.
set -euo pipefail
construccion=$1
fuentes=$2
cmake=$3
cpack=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fallos=0
fallo() {
  echo "FALLO: $*" >&2
  fallos=1
}

for par in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev dpkg-parsechangelog:dpkg-dev man:man-db lexgrog:man-db; do
  if ! command -v "${par%%:*}" > /dev/null; then
    echo "FALLO: falta ${par%%:*} (paquete ${par#*:})" >&2
    exit 1
  fi
done

# Every file below the prefix, one path a line; a new program or page is one more line here.
esperados() {
  printf '%s\n' bin/intvelko bin/velkocarga bin/velkosim share/man/man1/intvelko.1.gz \
    share/man/man1/velkocarga.1.gz share/man/man1/velkosim.1.gz share/doc/intvelko/copyright \
    share/doc/intvelko/changelog.gz share/man/man5/mundo.5.gz
  for f in "$fuentes"/examples/*; do echo "share/doc/intvelko/examples/${f##*/}"; done
  (cd "$fuentes" && find curso -type f) | while read -r f; do echo "share/intvelko/$f"; done
}
esperados | sort > "$tmp/esperados"

comparar() {  # name, file with the list found
  if ! diff -u "$tmp/esperados" "$2" > "$tmp/diferencia"; then
    fallo "$1 no tiene los ficheros esperados:"
    cat "$tmp/diferencia" >&2
  fi
}

# A program that runs from where it was installed: help, and an example on the simulated board.
probar_programas() {  # name, usr folder
  local bin=$2/bin
  for p in intvelko velkocarga velkosim; do
    if [[ ! -x $bin/$p || $(head -c 4 "$bin/$p" | tr -d '\177') != ELF ]]; then
      fallo "$1: $p no es un ejecutable"
    fi
  done
  "$bin/velkocarga" --help < /dev/null > "$tmp/velkocarga" 2> /dev/null || fallo "$1: velkocarga --help acabó con estado $?"
  if ! grep -q "Sintaxis: velkocarga puerto" "$tmp/velkocarga"; then
    fallo "$1: velkocarga --help no muestra la ayuda en la salida estándar"
  fi
  local estado=0
  "$bin/intvelko" -h < /dev/null > "$tmp/ayuda" 2>&1 || estado=$?
  if [[ $estado != 0 ]] || ! grep -q "Sintaxis: intvelko puerto \[programa\]" "$tmp/ayuda"; then
    fallo "$1: intvelko -h no muestra la ayuda (estado $estado)"
  fi
  estado=0
  "$bin/velkosim" --help > "$tmp/velkosim" 2> /dev/null || estado=$?
  if [[ $estado != 0 ]] || ! grep -q "uso: velkosim" "$tmp/velkosim"; then
    fallo "$1: velkosim --help no muestra el uso en la salida estándar (estado $estado)"
  fi
  (cd "$2/share/doc/intvelko/examples" && INTVELKO_COM1=sim NO_COLOR=1 "$bin/intvelko" -com1 tecla.vlk \
    < /dev/null > "$tmp/ejecucion" 2>&1) || fallo "$1: intvelko acabó con estado $?"
  if ! grep -q "Linea 2: SALIDA(1,ON);" "$tmp/ejecucion"; then
    fallo "$1: el ejemplo tecla.vlk no se ejecutó en la tarjeta simulada:"
    cat "$tmp/ejecucion" >&2
  fi
}

# cmake --install with DESTDIR and a prefix.
raiz=$tmp/raiz
if ! DESTDIR=$raiz "$cmake" --install "$construccion" --prefix /usr > "$tmp/instalar.log" 2>&1; then
  cat "$tmp/instalar.log" >&2
  fallo "cmake --install falló"
fi
(cd "$raiz/usr" && find . -type f -o -type l | sed 's|^\./||' | sort) > "$tmp/instalados"
comparar "La instalación" "$tmp/instalados"
probar_programas "instalado" "$raiz/usr"

# The licence as the copyright file, and the changelog: gzip -9n (maximum compression,
# no name or time in the header, byte 3 the flags, 4 to 7 the time, 8 the compression)
# of a changelog in Debian's format whose last entry is the package's version.
doc=$raiz/usr/share/doc/intvelko
cmp -s "$doc/copyright" "$fuentes/LICENSE" || fallo "share/doc/intvelko/copyright no es LICENSE"
grep -q "^MIT License" "$fuentes/LICENSE" || fallo "LICENSE no es la licencia MIT"
grep -q "^Copyright (c) 2026 the intvelko developers$" "$fuentes/LICENSE" || fallo "LICENSE no nombra a sus titulares"
cabecera=$(od -An -tx1 -j3 -N6 "$doc/changelog.gz" | tr -d ' \n')
[[ $cabecera == 000000000002 ]] || fallo "changelog.gz no es de gzip -9n (cabecera $cabecera)"
if ! gzip -dc "$doc/changelog.gz" | cmp -s - "$fuentes/cmake/debian/changelog"; then
  fallo "changelog.gz no es cmake/debian/changelog comprimido"
fi
version_registro=$(dpkg-parsechangelog -l "$fuentes/cmake/debian/changelog" -S Version 2> "$tmp/parsechangelog")
[[ -s $tmp/parsechangelog ]] && fallo "dpkg-parsechangelog avisa: $(cat "$tmp/parsechangelog")"

# The manual pages, as installed.
for pagina_seccion in intvelko.1 velkocarga.1 velkosim.1 mundo.5; do
  pagina=${pagina_seccion%.*} s=${pagina_seccion##*.}
  gz=$raiz/usr/share/man/man$s/$pagina.$s.gz
  [[ -f $gz ]] || continue
  if ! gzip -dc "$gz" | cmp -s - "$fuentes/doc/$pagina.$s"; then
    fallo "$pagina.$s.gz no es doc/$pagina.$s comprimido"
  fi
  avisos=$(MANWIDTH=80 man --warnings -l "$gz" 2>&1 > "$tmp/$pagina.txt") || fallo "man -l $pagina.$s.gz falló"
  [[ -z $avisos ]] || fallo "man --warnings -l $pagina.$s.gz avisa: $avisos"
  grep -q "^${pagina^^}($s)" "$tmp/$pagina.txt" || fallo "$pagina.$s.gz no muestra la cabecera ${pagina^^}($s)"
  lexgrog "$gz" > "$tmp/lexgrog" 2>&1 || true
  grep -q "\"$pagina - " "$tmp/lexgrog" || fallo "lexgrog no lee la sección NOMBRE de $pagina.$s.gz"
  if command -v mandoc > /dev/null; then
    lint=$(mandoc -T lint "$gz" 2>&1) || fallo "mandoc -T lint $pagina.$s.gz: $lint"
  fi
done

# Every option that intvelko itself lists for the simulated board is documented in the page.
(cd "$tmp" && INTVELKO_COM1=sim:opcion_que_no_existe "$raiz/usr/bin/intvelko" -com1 < /dev/null > opciones 2>&1) || true
lista=$(grep -o 'desconocida "opcion_que_no_existe" (.*)' "$tmp/opciones" | sed 's/.*(\(.*\))/\1/' || true)
if [[ -z $lista ]]; then
  fallo "intvelko no lista las opciones de la tarjeta simulada ante una desconocida:"
  cat "$tmp/opciones" >&2
fi
IFS=',' read -ra opciones <<< "$lista"
for o in "${opciones[@]}"; do
  o=${o# }
  palabra=${o%%=*}
  [[ $o == *=* ]] && palabra+="="
  grep -qF -- "$palabra" "$tmp/intvelko.txt" || fallo "intvelko(1) no documenta la opción $o de la tarjeta simulada"
done
for texto in INTVELKO_COM1 "ESTADO DE SALIDA" SALIDA MOTOR ESPERA "SI ENTRADA" REPITE NOTA; do
  grep -qF -- "$texto" "$tmp/intvelko.txt" || fallo "intvelko(1) no habla de $texto"
done

# The .deb from CPack.
if ! "$cpack" -G DEB --config "$construccion/CPackConfig.cmake" -B "$tmp/paquete" > "$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fallo "cpack -G DEB falló"
fi
debs=("$tmp"/paquete/*.deb)
if [[ ${#debs[@]} != 1 || ! -f ${debs[0]} ]]; then
  fallo "cpack no dejó un .deb"
else
  deb=${debs[0]}
  dpkg-deb -c "$deb" > "$tmp/contenido"
  awk '$1 ~ /^-/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$tmp/contenido" | sort > "$tmp/empaquetados"
  comparar "El .deb" "$tmp/empaquetados"
  if [[ -n $(awk '$2 != "root/root"' "$tmp/contenido") ]]; then
    fallo "el .deb tiene ficheros que no son de root/root"
  fi
  campo() { dpkg-deb -f "$deb" "$1"; }
  [[ $(campo Package) == intvelko ]] || fallo "Package: $(campo Package)"
  [[ $(campo Version) == "$version_registro" ]] || fallo "Version: $(campo Version); el changelog dice $version_registro"
  [[ $(campo Maintainer) == "los autores de intvelko" ]] || fallo "Maintainer: $(campo Maintainer)"
  [[ $(campo Section) == electronics ]] || fallo "Section: $(campo Section)"
  [[ $(campo Architecture) == $(dpkg --print-architecture) ]] || fallo "Architecture: $(campo Architecture)"
  [[ -n $(campo Description) ]] || fallo "el .deb no tiene Description"
  depende=$(campo Depends)
  for biblioteca in libc6 libstdc++6; do
    [[ ", $depende" == *", $biblioteca (>= "[0-9]* ]] || fallo "Depends no pide $biblioteca con su versión: $depende"
  done
  dpkg-deb -x "$deb" "$tmp/extraido"
  probar_programas "empaquetado" "$tmp/extraido/usr"
  for p in velkocarga velkosim; do
    linea=$("$tmp/extraido/usr/bin/$p" --version < /dev/null | sed -n 1p)
    [[ $linea == "$p (intvelko) $(campo Version)" ]] || fallo "$p --version dice \"$linea\"; el paquete es $(campo Version)"
  done
fi

exit $fallos
