# The record page's tests answer message boxes with the records browser's
# scripted answerer (one copy of it for both subsystems).
if(TARGET analysis_testcommon AND EXISTS ${PROJECT_SOURCE_DIR}/tests/browser/common/ScriptedDialogs.cpp)
  target_sources(analysis_testcommon PRIVATE ${PROJECT_SOURCE_DIR}/tests/browser/common/ScriptedDialogs.cpp)
  target_include_directories(analysis_testcommon PUBLIC ${PROJECT_SOURCE_DIR}/tests/browser/common)
endif()
