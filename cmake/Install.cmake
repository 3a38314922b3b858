# Installation: the libraries, the public headers under include/runjournal/, a
# CMake package (find_package(RunJournal CONFIG)) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RUNJOURNAL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/runjournal)
set(RUNJOURNAL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/RunJournal)

target_include_directories(runjournal INTERFACE $<INSTALL_INTERFACE:${RUNJOURNAL_INSTALL_INCLUDEDIR}>)
target_include_directories(tessel INTERFACE $<INSTALL_INTERFACE:${RUNJOURNAL_INSTALL_INCLUDEDIR}>)

# Installed, the library finds the companion library beside itself, so that a
# host loading it by path (P/Invoke, ctypes) needs no library path.
set_target_properties(runjournal PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS runjournal tessel EXPORT RunJournalTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The public headers keep their folders, so hosts include "report/RunJournal.h".
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/runjournal/
  DESTINATION ${RUNJOURNAL_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

install(EXPORT RunJournalTargets NAMESPACE RunJournal::
  DESTINATION ${RUNJOURNAL_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/RunJournalConfig.cmake.in
  ${PROJECT_BINARY_DIR}/RunJournalConfig.cmake
  INSTALL_DESTINATION ${RUNJOURNAL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RunJournalConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RunJournalConfig.cmake
  ${PROJECT_BINARY_DIR}/RunJournalConfigVersion.cmake
  DESTINATION ${RUNJOURNAL_INSTALL_CMAKEDIR})

# "../..", without the trailing slash RELATIVE_PATH may give, so that the
# paths pkg-config prints (libdir for a run path) have no "//" in them.
file(RELATIVE_PATH RUNJOURNAL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/+$" "" RUNJOURNAL_PC_TO_PREFIX "${RUNJOURNAL_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/runjournal.pc.in ${PROJECT_BINARY_DIR}/runjournal.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/runjournal.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documents' JSON schemas, which rj --help names, in share/runjournal/schema/;
# the file formats and the tool's guide in share/doc/runjournal/.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/schema/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/runjournal/schema FILES_MATCHING PATTERN "*.json" PATTERN "*.xsd")
install(FILES ${PROJECT_SOURCE_DIR}/docs/journal-format.md
  ${PROJECT_SOURCE_DIR}/docs/exchange-formats.md ${PROJECT_SOURCE_DIR}/docs/otlp-mapping.md
  ${PROJECT_SOURCE_DIR}/docs/rj.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/runjournal)
