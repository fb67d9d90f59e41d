# Fuzz targets of the kit extras (Clang builds only).
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz.cmake)
