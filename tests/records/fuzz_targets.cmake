# Fuzz targets of the record files (Clang builds only).
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz.cmake)
