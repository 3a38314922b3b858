# rj_add_resource_library(<target> FILE_NAME <name> OUTPUT_DIRECTORY <dir>
#                         [VERSION <a.b.c.d>] SOURCES <source>...)
#
# Builds a resource library: an ELF shared object named exactly <name> (for
# instance RunJournalRes.dll) in <dir>, whose symbols are all visible (a
# translation exports only its RunJournalStringTable). With VERSION it carries
# that product version as its version note; without, it has none.
include(${CMAKE_CURRENT_LIST_DIR}/VersionNote.cmake)

function(rj_add_resource_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE_NAME;OUTPUT_DIRECTORY;VERSION" "SOURCES")
  if(NOT arg_FILE_NAME OR NOT arg_OUTPUT_DIRECTORY)
    message(FATAL_ERROR "rj_add_resource_library(${target}): FILE_NAME and OUTPUT_DIRECTORY are required")
  endif()
  get_filename_component(base_name ${arg_FILE_NAME} NAME_WLE)
  get_filename_component(extension ${arg_FILE_NAME} LAST_EXT)
  add_library(${target} SHARED ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${base_name}
    SUFFIX "${extension}"
    LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET default
    CXX_VISIBILITY_PRESET default)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include/runjournal ${PROJECT_SOURCE_DIR})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  if(arg_VERSION)
    rj_add_version_note(${target} ${arg_VERSION})
  endif()
endfunction()
