# A library the program-end test preloads into the program: one record file
# is read as from a busy or slow disk (slowread/SlowRecordRead.cpp).
if(TARGET app_tst_programending)
  add_library(kr_slowrecordread MODULE ${CMAKE_CURRENT_LIST_DIR}/slowread/SlowRecordRead.cpp)
  target_link_libraries(kr_slowrecordread PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(kr_slowrecordread PROPERTIES AUTOMOC OFF)
  # Preloaded first, it must not need a sanitizer's runtime of its own.
  target_compile_options(kr_slowrecordread PRIVATE -fno-sanitize=all)
  target_link_options(kr_slowrecordread PRIVATE -fno-sanitize=all)
  add_dependencies(app_tst_programending kr_slowrecordread)
  target_compile_definitions(app_tst_programending PRIVATE KR_SLOW_READ_LIB="$<TARGET_FILE:kr_slowrecordread>")
endif()
