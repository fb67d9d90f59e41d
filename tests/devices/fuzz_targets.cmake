# Fuzz targets of the device layer (Clang builds only).
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz.cmake)
