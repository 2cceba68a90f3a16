# zlib, libspng and libdeflate for the page's WebAssembly build, compiled from
# the sources of the Debian packages that the Linux build links
# (tools/build-web.sh unpacks them into ZUVAVO_ZLIB_SOURCE,
# ZUVAVO_SPNG_SOURCE and ZUVAVO_LIBDEFLATE_SOURCE). They stand in for the
# pkg-config targets of the Linux build, under the same names, as the
# Windows build's do.
enable_language(C)
foreach(source ZLIB SPNG LIBDEFLATE)
  if(NOT IS_DIRECTORY "${ZUVAVO_${source}_SOURCE}")
    message(FATAL_ERROR "ZUVAVO_${source}_SOURCE must name an unpacked source (tools/build-web.sh does this)")
  endif()
endforeach()
set(zuvavo_zlib_names adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees
  trees uncompr zutil)
list(TRANSFORM zuvavo_zlib_names PREPEND "${ZUVAVO_ZLIB_SOURCE}/" OUTPUT_VARIABLE zuvavo_zlib_sources)
list(TRANSFORM zuvavo_zlib_sources APPEND ".c")
add_library(zuvavo_zlib STATIC ${zuvavo_zlib_sources})
target_include_directories(zuvavo_zlib SYSTEM PUBLIC "${ZUVAVO_ZLIB_SOURCE}")
# Under the name the native build finds zlib by.
add_library(ZLIB::ZLIB ALIAS zuvavo_zlib)
target_compile_options(zuvavo_zlib PRIVATE -w)  # not our code

add_library(zuvavo_spng STATIC "${ZUVAVO_SPNG_SOURCE}/spng/spng.c")
target_compile_definitions(zuvavo_spng PUBLIC SPNG_STATIC)
target_include_directories(zuvavo_spng SYSTEM PUBLIC "${ZUVAVO_SPNG_SOURCE}/spng")
target_compile_options(zuvavo_spng PRIVATE -w)
target_link_libraries(zuvavo_spng PUBLIC zuvavo_zlib)
add_library(PkgConfig::SPNG INTERFACE IMPORTED)
set_target_properties(PkgConfig::SPNG PROPERTIES INTERFACE_LINK_LIBRARIES zuvavo_spng)

# The portable C of libdeflate alone: no code for one processor.
file(GLOB zuvavo_libdeflate_sources "${ZUVAVO_LIBDEFLATE_SOURCE}/lib/*.c")
add_library(zuvavo_libdeflate STATIC ${zuvavo_libdeflate_sources})
target_include_directories(zuvavo_libdeflate SYSTEM PUBLIC "${ZUVAVO_LIBDEFLATE_SOURCE}")
target_compile_options(zuvavo_libdeflate PRIVATE -w)
add_library(PkgConfig::LIBDEFLATE INTERFACE IMPORTED)
set_target_properties(PkgConfig::LIBDEFLATE PROPERTIES INTERFACE_LINK_LIBRARIES zuvavo_libdeflate)
