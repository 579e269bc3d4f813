# The Windows unit tests run under wine, each case a test of its own, in a wine prefix
# of the build's own (tests/windows/wine.sh). The cases are listed when CTest runs, so
# that building needs no wine; without wine, CTest fails, saying so, rather than
# passing with none of the Windows tests.
include(${CMAKE_SOURCE_DIR}/cmake/buscar_wine.cmake)
find_program(INTVELKO_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(INTVELKO_PREFIJO_WINE ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix that the tests run in")
set(INTVELKO_WINE_SH ${CMAKE_SOURCE_DIR}/tests/windows/wine.sh)

# Cases that need a Linux program: they assemble 68HC11 programs with binutils-m68hc1x,
# which runs on Linux only.
set(INTVELKO_SOLO_LINUX
  CargaS19Simulada.ProgramaEnsambladoCorreEnLaRam
  S19Lectura.FicherosDeLasHerramientas
  S19Util.TextoDeUnProgramaReal
  BucleOcioso.SaltarEsComoCorrerlo)
# A case that needs a console on standard input: tests/windows/consola_wine.py runs it
# on wine's console.
set(INTVELKO_EN_CONSOLA ModoEntrada.ConsolaSinEdicionRapidaYDevuelta)
list(JOIN INTVELKO_SOLO_LINUX ":" excluidos)
list(JOIN INTVELKO_EN_CONSOLA ":" en_consola)
string(APPEND excluidos ":${en_consola}")

# A folder's unit test executable, as the programs are (UTF-8 manifest, binary
# standard streams), its cases run under wine.
function(intvelko_pruebas_wine nombre)
  target_sources(${nombre} PRIVATE ${CMAKE_SOURCE_DIR}/platform/programa_win.rc
                                   ${CMAKE_SOURCE_DIR}/platform/modo_binario_win.cpp)
  if(INTVELKO_WINE)
    set_target_properties(${nombre} PROPERTIES
      CROSSCOMPILING_EMULATOR "${INTVELKO_WINE_SH};${INTVELKO_PREFIJO_WINE}")
    gtest_discover_tests(${nombre}
      TEST_PREFIX "wine."
      TEST_FILTER "-${excluidos}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300 LABELS wine)
  endif()
endfunction()
if(NOT INTVELKO_WINE)
  message(WARNING "No wine (neither wine nor wine64 on PATH, nor /usr/lib/wine/wine64): "
                  "the Windows tests cannot run, and the test wine.sin_wine fails")
  add_test(NAME wine.sin_wine
           COMMAND ${CMAKE_COMMAND} -E echo "No wine: install wine (or wine64) to run the Windows tests")
  set_tests_properties(wine.sin_wine PROPERTIES WILL_FAIL FALSE FAIL_REGULAR_EXPRESSION "No wine" LABELS wine)
endif()

# End to end, from Linux: the Windows programs under wine through pipes, on the
# simulated board (sesiones_wine.py); the comm API side against a fake board on a
# pseudo-terminal mapped to COM5 (placa_falsa_wine.py); the console API on wine's
# console, on a pseudo-terminal (consola_wine.py). With the Linux build beside,
# each session's output is compared byte for byte with the Linux program's.
set(INTVELKO_BUILD_LINUX "" CACHE PATH "A Linux build of the same sources, for the byte-for-byte comparison")
if(INTVELKO_WINE AND INTVELKO_PYTHON)
  add_test(NAME wine.sesiones
           COMMAND ${INTVELKO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/windows/sesiones_wine.py
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} "${INTVELKO_BUILD_LINUX}")
  set_tests_properties(wine.sesiones PROPERTIES TIMEOUT 600 LABELS wine)
endif()
if(INTVELKO_WINE AND INTVELKO_PYTHON)
  add_test(NAME wine.placa_falsa
           COMMAND ${INTVELKO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/windows/placa_falsa_wine.py
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  # It and wine.consola map COM5 of the one prefix to a fake board of their own.
  set_tests_properties(wine.placa_falsa PROPERTIES TIMEOUT 600 LABELS wine RESOURCE_LOCK com5_wine)
endif()
if(INTVELKO_WINE AND INTVELKO_PYTHON)
  add_test(NAME wine.consola
           COMMAND ${INTVELKO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/windows/consola_wine.py
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(wine.consola PROPERTIES TIMEOUT 600 LABELS wine RESOURCE_LOCK com5_wine)
endif()
# Debian's wine64 alone, with no `wine` command on PATH: found, and run.
if(INTVELKO_WINE)
  add_test(NAME wine.solo_wine64
           COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/solo_wine64.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(wine.solo_wine64 PROPERTIES TIMEOUT 300 LABELS wine)
endif()
