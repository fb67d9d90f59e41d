# A library the program-end test preloads into the program: the program is
# killed between two files of a record it moves (killmove/KillBeforeMove.cpp).
if(TARGET app_tst_programending)
  add_library(kr_killbeforemove MODULE ${CMAKE_CURRENT_LIST_DIR}/killmove/KillBeforeMove.cpp)
  target_include_directories(kr_killbeforemove PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
  target_link_libraries(kr_killbeforemove PRIVATE acl ${CMAKE_DL_LIBS})
  set_target_properties(kr_killbeforemove PROPERTIES AUTOMOC OFF)
  # Preloaded first, it must not need a sanitizer's runtime of its own.
  target_compile_options(kr_killbeforemove PRIVATE -fno-sanitize=all)
  target_link_options(kr_killbeforemove PRIVATE -fno-sanitize=all)
  add_dependencies(app_tst_programending kr_killbeforemove)
  target_compile_definitions(app_tst_programending PRIVATE KR_KILL_MOVE_LIB="$<TARGET_FILE:kr_killbeforemove>")
endif()
