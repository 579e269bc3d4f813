# The Windows programs, cross-built with cmake/mingw-w64.cmake: the Windows side of
# platform/ in place of the POSIX one (platform/CMakeLists.txt picks it), and the
# third-party code that Debian ships as source (cpp-httplib's whole header, Box2D,
# Google Test from /usr/src/googletest).

# Windows 10 and later: the console's virtual terminal sequences; the HTTP server's
# Winsock calls (WSAPoll, inet_pton) need Vista and later.
add_library(intvelko_win32 INTERFACE)
target_compile_definitions(intvelko_win32 INTERFACE _WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN)
target_link_libraries(intvelko_win32 INTERFACE ws2_32 winmm bcrypt)

# Debian's binary package splits cpp-httplib into declarations and a Linux library;
# its source package has the whole header, which builds with MinGW and serves on Winsock.
set(INTVELKO_HTTPLIB_DIR "${CMAKE_BINARY_DIR}/fuentes/cpp-httplib" CACHE PATH
    "The unpacked source package cpp-httplib (apt-get source cpp-httplib)")
if(NOT EXISTS "${INTVELKO_HTTPLIB_DIR}/httplib.h")
  message(FATAL_ERROR "No httplib.h in ${INTVELKO_HTTPLIB_DIR}: unpack Debian's source package cpp-httplib "
                      "there (apt-get source cpp-httplib) or set INTVELKO_HTTPLIB_DIR")
endif()
add_library(intvelko_httplib INTERFACE)
target_include_directories(intvelko_httplib SYSTEM INTERFACE ${INTVELKO_HTTPLIB_DIR})
target_link_libraries(intvelko_httplib INTERFACE intvelko_win32)

# The robot world's physics: Box2D from Debian's source package box2d, built here as a
# static library, as box2d::box2d like the Linux build's package.
file(GLOB box2d_encontrado LIST_DIRECTORIES true ${CMAKE_BINARY_DIR}/fuentes/box2d-*)
list(SORT box2d_encontrado)
list(POP_BACK box2d_encontrado box2d_por_defecto)
set(INTVELKO_BOX2D_DIR "${box2d_por_defecto}" CACHE PATH
    "The unpacked source package box2d (apt-get source box2d)")
if(NOT EXISTS "${INTVELKO_BOX2D_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No Box2D source in '${INTVELKO_BOX2D_DIR}': unpack Debian's source package box2d "
                      "in ${CMAKE_BINARY_DIR}/fuentes (apt-get source box2d) or set INTVELKO_BOX2D_DIR")
endif()
if(NOT TARGET box2d::box2d)
  set(BOX2D_BUILD_UNIT_TESTS OFF CACHE BOOL "" FORCE)
  set(BOX2D_BUILD_TESTBED OFF CACHE BOOL "" FORCE)
  set(BOX2D_BUILD_DOCS OFF CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
  add_subdirectory(${INTVELKO_BOX2D_DIR} ${CMAKE_BINARY_DIR}/box2d EXCLUDE_FROM_ALL)
  add_library(box2d::box2d ALIAS box2d)
endif()

if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
  # Google Test from the source that Debian's googletest package ships.
  set(INTVELKO_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "Google Test's source")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${INTVELKO_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# MinGW's GCC 12 at -O2 warns falsely inside libstdc++'s deque (maybe-uninitialized);
# the warning stays, as a warning.
target_compile_options(intvelko_opciones INTERFACE -Wno-error=maybe-uninitialized)
