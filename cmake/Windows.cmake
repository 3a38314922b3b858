# The Windows build (MinGW-w64, cmake/toolchains/): file names as a Windows
# host expects them, the resource compiler, and Wine to run what is built.
enable_language(RC)

# MinGW's own switch for the reentrant POSIX time functions (localtime_r,
# gmtime_r), which the library and rj use as on Linux.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Every program and DLL in one folder, so that a test finds RunJournal.dll
# and tessel.dll beside itself as Windows looks for them. Resource libraries
# set their own folders.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# rj_windows_dll(<target> <name>): <name>.dll with the import library
# <name>.dll.a for MinGW hosts and the export list <name>.def, from which an
# MSVC host makes its own import library (lib /def:<name>.def).
function(rj_windows_dll target name)
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" OUTPUT_NAME ${name})
  target_link_options(${target} PRIVATE
    -Wl,--output-def,${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.def -Wl,--no-insert-timestamp)
endfunction()

# Tests and the discovery of GoogleTest cases run under Wine through a
# wrapper that owns a Wine prefix inside this build tree.
set(RJ_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(RJ_WINE_PATH "")
foreach(dir IN LISTS RJ_MINGW_RUNTIME_DIRS)
  string(REPLACE "/" "\\" windows_dir "Z:${dir}")
  string(APPEND RJ_WINE_PATH "${windows_dir};")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
