# The record page's tests answer message boxes with the records browser's
# scripted answerer and run its menus with its modal script (one copy of each
# for both subsystems).
if(TARGET analysis_testcommon AND EXISTS ${PROJECT_SOURCE_DIR}/tests/browser/common/ScriptedDialogs.cpp)
  target_sources(analysis_testcommon PRIVATE ${PROJECT_SOURCE_DIR}/tests/browser/common/ScriptedDialogs.cpp
                                             ${PROJECT_SOURCE_DIR}/tests/browser/common/ModalScript.cpp)
  target_include_directories(analysis_testcommon PUBLIC ${PROJECT_SOURCE_DIR}/tests/browser/common)
endif()
