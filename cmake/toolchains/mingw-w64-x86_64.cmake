# 64-bit Windows: cmake -DCMAKE_TOOLCHAIN_FILE=<this>
set(RJ_MINGW_TRIPLE x86_64-w64-mingw32)
set(RJ_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
