# Builds the viewer's page template from page.html, viewer.css and viewer.js
# and writes it as a C++ array. Run with -DSOURCE_DIR=... -DOUTPUT=...
# The placeholders @NONCE@, @TITLE@, @DATA@ and @LATE@ stay for the writer.
file(READ ${SOURCE_DIR}/page.html page)
file(READ ${SOURCE_DIR}/viewer.css css)
file(READ ${SOURCE_DIR}/viewer.js script)
string(TOLOWER "${script}" lowered_script)
string(TOLOWER "${css}" lowered_css)
if(lowered_script MATCHES "</script" OR lowered_script MATCHES "<!--" OR lowered_css MATCHES "</style")
  message(FATAL_ERROR "viewer: the script or the style sheet would end its element early")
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
file(WRITE ${OUTPUT}.tmp "// Generated from viewer/page.html, viewer.css and viewer.js.\n"
  "#include \"tools/rj/ViewerPage.h\"\n\n"
  "const char kViewerPage[] = {\n${bytes}};\n"
  "const std::size_t kViewerPageSize = ${size};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
