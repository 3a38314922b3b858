# rj_add_resource_library(<target> FILE_NAME <name> OUTPUT_DIRECTORY <dir>
#                         [VERSION <a.b.c.d>] [LANGUAGE <hex language id>]
#                         SOURCES <source>...)
#
# Builds a resource library named exactly <name> (for instance
# RunJournalRes.dll) in <dir>. With VERSION it carries that product version
# (rj_add_version_note); without, it has none.
#
# Linux: an ELF shared object whose symbols are all visible (a translation
# exports only its RunJournalStringTable).
# Windows: a resource-only DLL, no code and no entry point, built from .rc
# SOURCES (a STRINGTABLE for a translation); LANGUAGE is that of its version
# resource.
include(${CMAKE_CURRENT_LIST_DIR}/VersionNote.cmake)

function(rj_add_resource_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE_NAME;OUTPUT_DIRECTORY;VERSION;LANGUAGE" "SOURCES")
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
    RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
    C_VISIBILITY_PRESET default
    CXX_VISIBILITY_PRESET default)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include/runjournal ${PROJECT_SOURCE_DIR})
  if(WIN32)
    # Nothing to import, no import library to make.
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
    target_link_options(${target} PRIVATE -nostdlib -Wl,--entry=0 -Wl,--no-insert-timestamp)
  else()
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(arg_VERSION)
    if(arg_LANGUAGE)
      rj_add_version_note(${target} ${arg_VERSION} LANGUAGE ${arg_LANGUAGE})
    else()
      rj_add_version_note(${target} ${arg_VERSION})
    endif()
  endif()
endfunction()
