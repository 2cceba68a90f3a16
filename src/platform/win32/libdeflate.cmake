# libdeflate for the Windows program, built from the source of the Debian
# package that the Linux build links (tools/build-windows.sh unpacks it into
# ZUVAVO_LIBDEFLATE_SOURCE). It stands in for the pkg-config target of the
# Linux build, under the same name.
enable_language(C)
if(NOT EXISTS "${ZUVAVO_LIBDEFLATE_SOURCE}/libdeflate.h")
  message(FATAL_ERROR "ZUVAVO_LIBDEFLATE_SOURCE must name the unpacked libdeflate source (tools/build-windows.sh does this)")
endif()
file(GLOB zuvavo_libdeflate_sources "${ZUVAVO_LIBDEFLATE_SOURCE}/lib/*.c" "${ZUVAVO_LIBDEFLATE_SOURCE}/lib/x86/*.c")
add_library(zuvavo_libdeflate STATIC ${zuvavo_libdeflate_sources})
target_include_directories(zuvavo_libdeflate SYSTEM PUBLIC "${ZUVAVO_LIBDEFLATE_SOURCE}")
target_compile_options(zuvavo_libdeflate PRIVATE -w)  # not our code
add_library(PkgConfig::LIBDEFLATE INTERFACE IMPORTED)
set_target_properties(PkgConfig::LIBDEFLATE PROPERTIES INTERFACE_LINK_LIBRARIES zuvavo_libdeflate)
