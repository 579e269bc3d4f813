# Where wine is: the `wine` command on PATH, or, where Debian's wine64 package alone
# is installed, its wine64 on PATH or in /usr/lib/wine (that package puts no command
# on PATH). The same order as tests/windows/wine.sh's. Included by the Windows build;
# `cmake -P cmake/buscar_wine.cmake` prints what it finds ("INTVELKO_WINE=...").
find_program(INTVELKO_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CACHE)
if(CMAKE_SCRIPT_MODE_FILE)
  message("INTVELKO_WINE=${INTVELKO_WINE}")
endif()
