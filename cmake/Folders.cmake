# The library's folders as CMake targets (docs/architecture.md draws them).
#
# Each folder of the library is one OBJECT library, rj_<folder>, which links
# only the folders below it. A folder sees the headers of its own folder and
# of the folders it links, and no others: each folder has include
# directories of its own in the build tree, holding nothing but a link to
# that folder (its internal headers, "<folder>/detail/X.h") and a link to its
# public headers (include/runjournal/<folder>/, "<folder>/X.h"). An include
# that runs back up to a folder above therefore fails to compile.
#
# runjournal_objects carries the objects of every folder, compiled once: the
# shared library, the tests' internal build of it and the fuzzers' library
# are all made of them.

add_library(runjournal_objects INTERFACE)

# rj_folder_headers(<folder> <out-var>): the include directories that show
# the headers of <folder> alone.
function(rj_folder_headers folder out)
  set(dirs)
  set(root ${PROJECT_BINARY_DIR}/folders/${folder})
  # Made whether or not the folder has a detail/ yet, so that one added
  # later needs no new configure run.
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
    file(MAKE_DIRECTORY ${root}/internal)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/internal/${folder} SYMBOLIC)
    list(APPEND dirs ${root}/internal)
  endif()
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/include/runjournal/${folder})
    file(MAKE_DIRECTORY ${root}/public)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/include/runjournal/${folder} ${root}/public/${folder}
         SYMBOLIC)
    list(APPEND dirs ${root}/public)
  endif()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# rj_folder(<folder> [BELOW <folder>...] [LIBRARIES <target>...]): the
# object library rj_<folder>, which may include the folders named BELOW (and,
# through them, the folders below those) and links LIBRARIES (targets
# outside the library, such as tessel or a Debian package's). Its objects go
# into runjournal_objects.
function(rj_folder folder)
  cmake_parse_arguments(arg "" "" "BELOW;LIBRARIES" ${ARGN})
  set(target rj_${folder})
  add_library(${target} OBJECT)
  rj_folder_headers(${folder} dirs)
  target_include_directories(${target} PUBLIC ${dirs})
  foreach(below IN LISTS arg_BELOW)
    target_link_libraries(${target} PUBLIC rj_${below})
  endforeach()
  target_link_libraries(${target} PUBLIC ${arg_LIBRARIES})
  # The objects are the library's own: RJ_API exports them from the DLL.
  target_compile_definitions(${target} PRIVATE runjournal_EXPORTS)
  target_compile_features(${target} PUBLIC cxx_std_17)
  # Calls between the library's own functions need not allow for another
  # definition taking their place (the library binds them inside itself).
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
  if(RUNJOURNAL_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link ${RJ_FUZZ_SANITIZERS})
  endif()
  target_sources(runjournal_objects INTERFACE $<TARGET_OBJECTS:${target}>)
  target_link_libraries(runjournal_objects INTERFACE ${target})
endfunction()
