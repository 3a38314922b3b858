# Builds the viewer's page template from page.html, viewer.css and the
# script modules under js/ (joined in the order Modules.cmake gives, the
# worker's inside one function whose source becomes the worker) and writes it
# as a C++ array. Run with -DSOURCE_DIR=... -DOUTPUT=...
# The placeholders @NONCE@, @TITLE@, @DATA@ and @LATE@ stay for the writer.
include(${SOURCE_DIR}/Modules.cmake)
file(READ ${SOURCE_DIR}/page.html page)
file(READ ${SOURCE_DIR}/viewer.css css)
set(worker "")
foreach(module IN LISTS RJ_VIEWER_WORKER_MODULES)
  file(READ ${SOURCE_DIR}/js/${module} text)
  string(APPEND worker "${text}")
endforeach()
set(script "'use strict';\n(function () {\n// The worker: decodes the rows and answers searches.\nfunction rjWorker(self) {\n${worker}}\n")
foreach(module IN LISTS RJ_VIEWER_PAGE_MODULES)
  file(READ ${SOURCE_DIR}/js/${module} text)
  string(APPEND script "${text}")
endforeach()
string(APPEND script "})();\n")
string(TOLOWER "${script}" lowered_script)
string(TOLOWER "${css}" lowered_css)
if(lowered_script MATCHES "</script" OR lowered_script MATCHES "<!--" OR lowered_css MATCHES "</style")
  message(FATAL_ERROR "viewer: the script or the style sheet would end its element early")
endif()
if(script MATCHES "@[A-Z]+@" OR css MATCHES "@[A-Z]+@")
  message(FATAL_ERROR "viewer: the script or the style sheet holds what the writer reads as a placeholder")
endif()
string(REPLACE "@CSS@" "${css}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT}.page "${page}")
file(READ ${OUTPUT}.page hex HEX)
file(REMOVE ${OUTPUT}.page)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from viewer/page.html, viewer.css and viewer/js/.\n"
  "#include \"tools/rj/ViewerPage.h\"\n\n"
  "const char kViewerPage[] = {\n${bytes}};\n"
  "const std::size_t kViewerPageSize = ${size};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
