# Installing as a Debian user expects: the programs in bin/, the examples, the licence
# (as copyright) and the changelog under the package's documentation, the Spanish manual
# pages gzip-compressed in man1/; and a .deb from CPack (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

# Every program of the project: a new one is one more name here, and one more in the
# install test's list.
set(INTVELKO_PROGRAMAS intvelko velkocarga velkosim)
# The manual pages of doc/, each installed in the section its name ends with.
set(INTVELKO_PAGINAS intvelko.1 velkocarga.1 velkosim.1 mundo.5)

install(TARGETS ${INTVELKO_PROGRAMAS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The course: its lessons, worlds, start programs and solutions, where the page finds them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/curso/ DESTINATION ${CMAKE_INSTALL_DATADIR}/intvelko/curso)

# `origen` gzip-compressed into `carpeta`; `salida` receives the compressed file's path.
# -n leaves the name and time out of the gzip header, so that the same file gives the same bytes.
find_program(INTVELKO_GZIP gzip REQUIRED)
function(intvelko_comprimir origen carpeta salida)
  get_filename_component(nombre ${origen} NAME)
  add_custom_command(OUTPUT ${carpeta}/${nombre}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${origen} ${carpeta}/${nombre}
    COMMAND ${INTVELKO_GZIP} -9nf ${carpeta}/${nombre}
    DEPENDS ${origen}
    COMMENT "Compressing ${nombre}")
  set(${salida} ${carpeta}/${nombre}.gz PARENT_SCOPE)
endfunction()

set(comprimidas "")
foreach(pagina IN LISTS INTVELKO_PAGINAS)
  intvelko_comprimir(${CMAKE_SOURCE_DIR}/doc/${pagina} ${CMAKE_BINARY_DIR}/man comprimida)
  list(APPEND comprimidas ${comprimida})
  string(REGEX REPLACE "^.*\\." "" seccion ${pagina})
  install(FILES ${comprimida} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${seccion})
endforeach()
add_custom_target(paginas_manual ALL DEPENDS ${comprimidas})

# Debian's names: the licence is the package's copyright file, and a native package's
# changelog, in Debian's format, is changelog.gz, compressed as the pages are.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
intvelko_comprimir(${CMAKE_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_BINARY_DIR}/doc registro_cambios)
add_custom_target(registro_cambios ALL DEPENDS ${registro_cambios})
install(FILES ${registro_cambios} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME intvelko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "los autores de intvelko")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "los autores de intvelko")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runs robot programs on the VELKO 68HC11 controller board")
# The summary is the synopsis line; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "intvelko runs small robot programs, written in a statement language with
Spanish keywords, on the VELKO board: a 68HC11 microcontroller joined to the
PC by a serial line, with eight outputs, four motors and eight inputs. It
loads the board's server program when needed and prints a coloured trace.
.
INTVELKO_COM1=sim puts a simulated board on a port: an emulated 68HC11 that
runs the real server program behind a bit-level simulated line. velkocarga
loads a 68HC11 program of one's own from an S19 file into the board's
internal RAM or EEPROM; velkosim runs one on the emulated core alone.")
# The runtime libraries the programs link against, as dpkg-shlibdeps (dpkg-dev) finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The install and the .deb, checked as a user meets them.
if(BUILD_TESTING)
  add_test(NAME instalacion
    COMMAND ${CMAKE_SOURCE_DIR}/tests/instalacion_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
            ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(instalacion PROPERTIES TIMEOUT 300)
endif()
