# A library the program-end test preloads into the program: the raw BDF
# file's syncs wait as on a slow disk (slowsync/SlowRawSync.cpp).
if(TARGET app_tst_programending)
  add_library(kr_slowrawsync MODULE ${CMAKE_CURRENT_LIST_DIR}/slowsync/SlowRawSync.cpp)
  target_link_libraries(kr_slowrawsync PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(kr_slowrawsync PROPERTIES AUTOMOC OFF)
  # Preloaded first, it must not need a sanitizer's runtime of its own.
  target_compile_options(kr_slowrawsync PRIVATE -fno-sanitize=all)
  target_link_options(kr_slowrawsync PRIVATE -fno-sanitize=all)
  add_dependencies(app_tst_programending kr_slowrawsync)
  target_compile_definitions(app_tst_programending PRIVATE KR_SLOW_SYNC_LIB="$<TARGET_FILE:kr_slowrawsync>")
endif()
