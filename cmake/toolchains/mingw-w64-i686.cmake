# 32-bit Windows, the library's own platform: cmake -DCMAKE_TOOLCHAIN_FILE=<this>
set(RJ_MINGW_TRIPLE i686-w64-mingw32)
set(RJ_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
