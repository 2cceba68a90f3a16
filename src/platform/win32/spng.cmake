# libspng for the Windows program, built from the source of the Debian package
# that the Linux build links (tools/build-windows.sh unpacks it into
# ZUVAVO_SPNG_SOURCE), over MinGW's zlib. It stands in for the pkg-config
# target of the Linux build, under the same name.
enable_language(C)
if(NOT EXISTS "${ZUVAVO_SPNG_SOURCE}/spng/spng.c")
  message(FATAL_ERROR "ZUVAVO_SPNG_SOURCE must name the unpacked libspng source (tools/build-windows.sh does this)")
endif()
# zlib goes into the program too: the program needs no DLL of its own.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
add_library(zuvavo_spng STATIC "${ZUVAVO_SPNG_SOURCE}/spng/spng.c")
target_compile_definitions(zuvavo_spng PUBLIC SPNG_STATIC)
target_include_directories(zuvavo_spng SYSTEM PUBLIC "${ZUVAVO_SPNG_SOURCE}/spng")
target_compile_options(zuvavo_spng PRIVATE -w)  # not our code
target_link_libraries(zuvavo_spng PUBLIC ZLIB::ZLIB)
add_library(PkgConfig::SPNG INTERFACE IMPORTED)
set_target_properties(PkgConfig::SPNG PROPERTIES INTERFACE_LINK_LIBRARIES zuvavo_spng)
