# The Windows zip (`cpack` in the build folder): the three programs at the top, the
# examples, the manual pages as HTML, the licence and a README for Windows, all in one
# folder intvelko-<version>-win64 that a user unpacks anywhere.
install(TARGETS intvelko velkocarga velkosim RUNTIME DESTINATION .)
# What assembling the samples leaves in examples/ stays out.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples
        PATTERN "*.o" EXCLUDE PATTERN "*.elf" EXCLUDE PATTERN "*.s19" EXCLUDE)

# The assembler is a Linux tool: each 68HC11 sample of examples/ goes into the zip
# assembled too, as an S19 file that velkocarga.exe loads. A sample names its linker
# script in its opening comment ("Para la RAM interna (ram.ld)").
foreach(herramienta as ld objcopy)
  find_program(INTVELKO_M68HC11_${herramienta} m68hc11-${herramienta} REQUIRED)
endforeach()
file(GLOB muestras_asm CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.s)
set(carpeta_s19 ${CMAKE_BINARY_DIR}/ejemplos_s19)
set(muestras_s19 "")
foreach(muestra IN LISTS muestras_asm)
  get_filename_component(nombre ${muestra} NAME_WE)
  file(STRINGS ${muestra} linea_guion REGEX "\\([a-z_]+\\.ld\\)" LIMIT_COUNT 1)
  string(REGEX MATCH "\\(([a-z_]+\\.ld)\\)" hallado "${linea_guion}")
  set(guion ${CMAKE_SOURCE_DIR}/examples/${CMAKE_MATCH_1})
  if(NOT hallado OR NOT EXISTS ${guion})
    message(FATAL_ERROR "${muestra} names no linker script of examples/ in its opening comment")
  endif()
  set(s19 ${carpeta_s19}/${nombre}.s19)
  add_custom_command(OUTPUT ${s19}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${carpeta_s19}
    COMMAND ${INTVELKO_M68HC11_as} -o ${carpeta_s19}/${nombre}.o ${muestra}
    COMMAND ${INTVELKO_M68HC11_ld} -T ${guion} -o ${carpeta_s19}/${nombre}.elf ${carpeta_s19}/${nombre}.o
    COMMAND ${INTVELKO_M68HC11_objcopy} -O srec ${carpeta_s19}/${nombre}.elf ${s19}
    DEPENDS ${muestra} ${guion}
    COMMENT "The sample ${nombre}.s assembled for the zip")
  list(APPEND muestras_s19 ${s19})
endforeach()
add_custom_target(ejemplos_s19 ALL DEPENDS ${muestras_s19})
install(FILES ${muestras_s19} DESTINATION examples)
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
