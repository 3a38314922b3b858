# rj_add_version_note(<target> <a.b.c.d> [LANGUAGE <hex language id>])
#
# Gives <target> its product version in the form the resource loader reads.
#
# Linux: an ELF note in section .note.runjournal (allocated, SHT_NOTE), owner
# "RunJournal", type 1, descriptor the most significant word (a << 16 | b)
# and then the least significant word (c << 16 | d), each in the target's
# byte order.
#
# Windows: a VS_VERSIONINFO resource compiled with windres, with <a.b.c.d> as
# its product version, the project's version as its file version, and the
# language (default 0409, English (United States)) in its translation block.
set(RJ_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionNote.c.in)
set(RJ_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionResource.rc.in)

function(rj_add_version_note target version)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "LANGUAGE" "")
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "rj_add_version_note(${target}): '${version}' is not of the form a.b.c.d")
  endif()
  set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  foreach(part IN LISTS parts)
    if(part GREATER 65535)
      message(FATAL_ERROR "rj_add_version_note(${target}): each part of '${version}' must fit in 16 bits")
    endif()
  endforeach()
  if(WIN32)
    set(RJ_RC_VERSION ${version})
    string(REPLACE "." "," RJ_RC_COMMAS ${version})
    set(RJ_RC_FILE_VERSION ${PROJECT_VERSION})
    string(REPLACE "." "," RJ_RC_FILE_COMMAS ${PROJECT_VERSION})
    if(arg_LANGUAGE)
      set(RJ_RC_LANGUAGE_HEX ${arg_LANGUAGE})
    else()
      set(RJ_RC_LANGUAGE_HEX 0409)
    endif()
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
      set(output_name ${target})
    endif()
    set(RJ_RC_FILE ${output_name}.dll)
    set(RJ_RC_DESCRIPTION "RunJournal ${output_name}")
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${RJ_VERSION_RESOURCE_TEMPLATE} ${resource} @ONLY)
    target_sources(${target} PRIVATE ${resource})
    return()
  endif()
  list(GET parts 0 a)
  list(GET parts 1 b)
  list(GET parts 2 c)
  list(GET parts 3 d)
  set(RJ_NOTE_VERSION ${version})
  math(EXPR RJ_NOTE_MS "(${a} << 16) | ${b}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR RJ_NOTE_LS "(${c} << 16) | ${d}" OUTPUT_FORMAT HEXADECIMAL)
  set(note_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
  configure_file(${RJ_VERSION_NOTE_TEMPLATE} ${note_source} @ONLY)
  target_sources(${target} PRIVATE ${note_source})
endfunction()
