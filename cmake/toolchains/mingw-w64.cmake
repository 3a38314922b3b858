# Shared part of the MinGW-w64 toolchain files: include it after setting
# RJ_MINGW_TRIPLE (i686-w64-mingw32 or x86_64-w64-mingw32).
#
# Debian's cross compilers in their posix thread flavour (std::thread and
# std::mutex need it with GCC 12), the matching windres for the version and
# string resources, and Wine as the emulator that runs the tests and the
# GoogleTest discovery (cmake/wine-run.sh, a prefix under the build tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${RJ_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${RJ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RJ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RJ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RJ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Boost (Function and Bind), CLI11, nlohmann's JSON, fmt and xxHash (inlined) are
# used for their headers only. The host's /usr/include must not be searched as a whole: its
# C library headers would shadow MinGW's. A folder holding nothing but links
# to those headers stands in.
set(RJ_HOST_HEADERS ${CMAKE_BINARY_DIR}/mingw-host-headers)
foreach(rj_header_dir boost CLI nlohmann fmt xxhash.h xxh3.h)
  if(NOT EXISTS ${RJ_HOST_HEADERS}/${rj_header_dir} AND EXISTS /usr/include/${rj_header_dir})
    file(MAKE_DIRECTORY ${RJ_HOST_HEADERS})
    file(CREATE_LINK /usr/include/${rj_header_dir} ${RJ_HOST_HEADERS}/${rj_header_dir} SYMBOLIC)
  endif()
endforeach()
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${RJ_HOST_HEADERS} CACHE PATH "Boost headers for the MinGW build")
set(RJ_CLI11_INCLUDE_DIR ${RJ_HOST_HEADERS} CACHE PATH "CLI11 headers for the MinGW build")
set(RJ_XXHASH_INCLUDE_DIR ${RJ_HOST_HEADERS} CACHE PATH "xxHash headers for the MinGW build")
# Writes a stand-in package file whose text has changed: a build folder
# made by an older toolchain file gets the new text, and an unchanged file
# keeps its time (the toolchain file is read again by every compile check).
function(rj_write_package_file path)
  string(CONCAT text ${ARGN})
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()
# nlohmann's package names the host's /usr/include; a package of the same
# name points at the folder of links instead.
set(rj_json_package ${CMAKE_BINARY_DIR}/mingw-packages/nlohmann_json)
rj_write_package_file(${rj_json_package}/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
  "    INTERFACE_INCLUDE_DIRECTORIES ${RJ_HOST_HEADERS})\n"
  "endif()\n")
rj_write_package_file(${rj_json_package}/nlohmann_jsonConfigVersion.cmake
  "set(PACKAGE_VERSION 3.11.2)\n"
  "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR ${rj_json_package} CACHE PATH "nlohmann's JSON for the MinGW build")
# fmt (for the formatted messages' texts made when read, and their tests)
# the same way, header-only: Debian packages no MinGW build of its library.
set(rj_fmt_package ${CMAKE_BINARY_DIR}/mingw-packages/fmt)
rj_write_package_file(${rj_fmt_package}/fmtConfig.cmake
  "foreach(rj_fmt_target fmt::fmt fmt::fmt-header-only)\n"
  "  if(NOT TARGET \${rj_fmt_target})\n"
  "    add_library(\${rj_fmt_target} INTERFACE IMPORTED)\n"
  "    set_target_properties(\${rj_fmt_target} PROPERTIES\n"
  "      INTERFACE_INCLUDE_DIRECTORIES ${RJ_HOST_HEADERS}\n"
  "      INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)\n"
  "  endif()\n"
  "endforeach()\n")
set(fmt_DIR ${rj_fmt_package} CACHE PATH "fmt for the MinGW build")
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${RJ_HOST_HEADERS})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${RJ_HOST_HEADERS})

# The directories of the compiler's runtime DLLs (libstdc++, libgcc,
# winpthread), which the tests under Wine find through WINEPATH.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE rj_libstdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(rj_compiler_runtime_dir "${rj_libstdcxx_dll}" DIRECTORY)
set(RJ_MINGW_RUNTIME_DIRS ${rj_compiler_runtime_dir} /usr/${RJ_MINGW_TRIPLE}/lib)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
