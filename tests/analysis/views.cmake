# The analysis views' tests read what a view paints through the paint
# recorder of the extras' tests (one copy of it for both); their shared
# helpers set up the program's look.
if(TARGET analysis_testcommon)
  target_link_libraries(analysis_testcommon PUBLIC kr_uitestsupport)
  target_sources(analysis_testcommon PRIVATE ${PROJECT_SOURCE_DIR}/tests/extras/common/PaintRecorder.cpp)
  target_include_directories(analysis_testcommon PUBLIC ${PROJECT_SOURCE_DIR}/tests/extras/common)
endif()
