# The Windows zip (`cpack` in the build folder): the three programs at the top, the
# examples, the manual pages as HTML, the licence and a README for Windows, all in one
# folder intvelko-<version>-win64 that a user unpacks anywhere.
install(TARGETS intvelko velkocarga velkosim RUNTIME DESTINATION .)
# What assembling the samples leaves in examples/ stays out.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples
        PATTERN "*.o" EXCLUDE PATTERN "*.elf" EXCLUDE PATTERN "*.s19" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/doc/README-windows.txt DESTINATION . RENAME README.txt)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

# Every manual page of doc/, whatever its section, as HTML made by mandoc (a Linux tool
# of the build machine).
find_program(INTVELKO_MANDOC mandoc REQUIRED)
file(GLOB paginas CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.[1-9])
set(html "")
foreach(pagina IN LISTS paginas)
  get_filename_component(nombre ${pagina} NAME)
  set(salida ${CMAKE_BINARY_DIR}/manual/${nombre}.html)
  add_custom_command(OUTPUT ${salida}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
    COMMAND ${INTVELKO_MANDOC} -Thtml ${pagina} > ${salida}
    DEPENDS ${pagina}
    COMMENT "The manual page ${nombre} as HTML")
  list(APPEND html ${salida})
endforeach()
add_custom_target(manual_html ALL DEPENDS ${html})
install(FILES ${html} DESTINATION manual)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME intvelko)
# The version that the banner and the Debian package carry.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME intvelko-${CPACK_PACKAGE_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
