# The libraries quillet builds on, found as a distribution installs them:
# through CMake's own find modules where it has one (zlib, expat), through
# pkg-config where the library ships a .pc file (minizip, nettle,
# ncursesw), and by header and library name for libcsv, which ships none on
# Debian. Each ends as one imported target that the layers link:
#   ZLIB::ZLIB, EXPAT::EXPAT, PkgConfig::MINIZIP  Word and OpenDocument
#                                                 documents (zip and XML)
#   PkgConfig::NETTLE                             SHA-256 of the backup
#   quillet::csv                                  the map of quillet add --map
#   nlohmann_json::nlohmann_json                  the --json output (header-only)
#   quillet::ncursesw                             the terminal backend
# Whatever is missing is named in one message, with its Debian package, so
# that one install puts everything right.

set(quillet_missing "")
macro(quillet_missing_package what packages)
  if("${packages}" MATCHES " ")
    list(APPEND quillet_missing "${what} (Debian packages ${packages})")
  else()
    list(APPEND quillet_missing "${what} (Debian package ${packages})")
  endif()
endmacro()

# With QUILLET_STATIC_DEPS, points `target` (an imported target) at the
# static archive that sits beside each of its shared libraries, and says
# at configure time which it linked shared for want of one.
function(quillet_prefer_archives target)
  if(NOT QUILLET_STATIC_DEPS)
    return()
  endif()
  set(properties IMPORTED_LOCATION INTERFACE_LINK_LIBRARIES)
  get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
  if(configs)
    foreach(config ${configs})
      list(APPEND properties IMPORTED_LOCATION_${config})
    endforeach()
  endif()
  foreach(property ${properties})
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    set(changed "")
    foreach(item ${items})
      if(item MATCHES "^(.*)\\.so(\\.[0-9.]+)?$")
        if(EXISTS "${CMAKE_MATCH_1}.a")
          set(item "${CMAKE_MATCH_1}.a")
        else()
          message(STATUS "quillet: no static archive beside ${item}; linked shared")
        endif()
      endif()
      list(APPEND changed "${item}")
    endforeach()
    set_target_properties(${target} PROPERTIES ${property} "${changed}")
  endforeach()
endfunction()

# A pkg-config module as PkgConfig::<prefix>. What a static archive needs
# besides (its Libs.private) is linked all the same: zlib for minizip is
# linked after it, and the C++ compiler links libm for expat.
macro(quillet_pkg_module prefix module package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(${prefix}_FOUND)
    quillet_prefer_archives(PkgConfig::${prefix})
  else()
    quillet_missing_package("${module}" ${package})
  endif()
endmacro()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  quillet_missing_package("pkg-config" pkg-config)
else()
  quillet_pkg_module(MINIZIP minizip libminizip-dev)
  quillet_pkg_module(NETTLE nettle nettle-dev)
endif()

find_package(ZLIB QUIET)
if(ZLIB_FOUND)
  quillet_prefer_archives(ZLIB::ZLIB)
else()
  quillet_missing_package("zlib" zlib1g-dev)
endif()

find_package(EXPAT QUIET)
if(EXPAT_FOUND)
  quillet_prefer_archives(EXPAT::EXPAT)
else()
  quillet_missing_package("expat" libexpat1-dev)
endif()

find_path(CSV_INCLUDE_DIR csv.h)
find_library(CSV_LIBRARY csv)
if(CSV_INCLUDE_DIR AND CSV_LIBRARY)
  add_library(quillet::csv UNKNOWN IMPORTED)
  set_target_properties(quillet::csv PROPERTIES
    IMPORTED_LOCATION "${CSV_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${CSV_INCLUDE_DIR}")
  quillet_prefer_archives(quillet::csv)
else()
  quillet_missing_package("libcsv (csv.h and libcsv)" libcsv-dev)
endif()

# nlohmann's JSON library, header-only, through its CMake package: the
# writer of every --json line and the reader of the tests.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  quillet_missing_package("nlohmann's JSON library" nlohmann-json3-dev)
endif()

# ncursesw through its .pc file, or else CMake's Curses module asked for
# the wide library; either way it must draw wide characters (cchar_t).
add_library(quillet::ncursesw INTERFACE IMPORTED)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(NCURSESW QUIET IMPORTED_TARGET ncursesw)
endif()
if(NCURSESW_FOUND)
  target_link_libraries(quillet::ncursesw INTERFACE PkgConfig::NCURSESW)
else()
  set(CURSES_NEED_NCURSES TRUE)
  set(CURSES_NEED_WIDE TRUE)
  find_package(Curses QUIET)
  if(CURSES_FOUND)
    target_link_libraries(quillet::ncursesw INTERFACE ${CURSES_LIBRARIES})
    target_include_directories(quillet::ncursesw INTERFACE ${CURSES_INCLUDE_DIRS})
    target_compile_options(quillet::ncursesw INTERFACE ${CURSES_CFLAGS})
  endif()
endif()
if(NCURSESW_FOUND OR CURSES_FOUND)
  include(CheckCXXSourceCompiles)
  # A failed check is asked again, so that installing the package is enough.
  if(NOT QUILLET_NCURSESW_WIDE)
    unset(QUILLET_NCURSESW_WIDE CACHE)
  endif()
  set(CMAKE_REQUIRED_LIBRARIES quillet::ncursesw)
  check_cxx_source_compiles([=[
    #define NCURSES_WIDECHAR 1
    #include <curses.h>
    int main() {
      cchar_t c;
      const wchar_t text[] = {L'x', 0};
      setcchar(&c, text, A_NORMAL, 0, nullptr);
      return mvadd_wch(0, 0, &c);
    }]=] QUILLET_NCURSESW_WIDE)
  unset(CMAKE_REQUIRED_LIBRARIES)
endif()
if(NOT QUILLET_NCURSESW_WIDE)
  quillet_missing_package("ncursesw, the wide-character ncurses" libncurses-dev)
endif()

# The C++ and GCC runtimes, with QUILLET_STATIC_DEPS, where the compiler
# has the archive of its C++ library (not every distribution installs it).
set(QUILLET_STATIC_RUNTIME OFF)
if(QUILLET_STATIC_DEPS)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
    OUTPUT_VARIABLE quillet_libstdcxx_archive OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${quillet_libstdcxx_archive}" AND EXISTS "${quillet_libstdcxx_archive}")
    set(QUILLET_STATIC_RUNTIME ON)
  else()
    message(STATUS "quillet: the compiler has no libstdc++.a; the C++ runtime is linked shared")
  endif()
endif()

if(QUILLET_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND OR NOT TARGET GTest::gmock)
    quillet_missing_package("GoogleTest and GoogleMock, for the tests" "libgtest-dev libgmock-dev")
  endif()
endif()
if(QUILLET_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    quillet_missing_package("Google Benchmark, for the benchmarks" libbenchmark-dev)
  endif()
endif()

if(quillet_missing)
  list(JOIN quillet_missing "\n  " quillet_missing_lines)
  message(FATAL_ERROR "quillet cannot be built without:\n  ${quillet_missing_lines}\n"
    "Install them (scripts/ensure-packages build, or test for the tests and "
    "benchmarks, installs them all on Debian) or their equivalents on your system.")
endif()
