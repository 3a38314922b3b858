# The C99 program that checks the records' layout and the export of the
# "Nightly run" report against the table of expected records. The tests
# include this file; the 32-bit build, which builds the library and this
# program only, injects it with -DCMAKE_PROJECT_INCLUDE.
enable_testing()
set(RJ_EXPECTED_RECORDS ${CMAKE_CURRENT_LIST_DIR}/nightly_run_records.tsv)
add_executable(capi_layout_test ${CMAKE_CURRENT_LIST_DIR}/LayoutTest.c)
set_target_properties(capi_layout_test PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
  C_EXTENSIONS OFF)
target_compile_options(capi_layout_test PRIVATE -Wpedantic)
target_link_libraries(capi_layout_test PRIVATE runjournal)
add_test(NAME capi_layout
  COMMAND capi_layout_test ${RJ_EXPECTED_RECORDS})
set_tests_properties(capi_layout PROPERTIES TIMEOUT 60)
