# What every Windows program carries: the manifest that makes UTF-8 its code page, and
# standard input, output and error in binary mode from the start, so that what the
# programs read and write is the same bytes as on Linux ("\n" stays "\n").
enable_language(RC)
# (The test executables get the same, cmake/windows_pruebas.cmake.)
foreach(programa IN ITEMS intvelko velkocarga velkosim)
  target_sources(${programa} PRIVATE ${CMAKE_SOURCE_DIR}/platform/programa_win.rc
                                     ${CMAKE_SOURCE_DIR}/platform/modo_binario_win.cpp)
endforeach()
