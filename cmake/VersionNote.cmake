# rj_add_version_note(<target> <a.b.c.d>)
#
# Gives <target> its product version as the ELF note that the resource loader
# reads: section .note.runjournal (allocated, SHT_NOTE), owner "RunJournal",
# type 1, descriptor the most significant word (a << 16 | b) and then the least
# significant word (c << 16 | d), each in the target's byte order.
set(RJ_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionNote.c.in)

function(rj_add_version_note target version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "rj_add_version_note(${target}): '${version}' is not of the form a.b.c.d")
  endif()
  set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  foreach(part IN LISTS parts)
    if(part GREATER 65535)
      message(FATAL_ERROR "rj_add_version_note(${target}): each part of '${version}' must fit in 16 bits")
    endif()
  endforeach()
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
