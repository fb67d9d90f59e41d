# The main window's tests again on two screens (the second device window
# opens maximised on the screen the main window is not on).
if(TARGET app_tst_mainwindow)
  add_test(NAME app_tst_mainwindow_two_screens COMMAND app_tst_mainwindow)
  set_tests_properties(app_tst_mainwindow_two_screens PROPERTIES LABELS app TIMEOUT ${KR_ENTRY_LIMIT_S} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/app/data/offscreen-two-screens.json;QT_LOGGING_RULES=qt.qpa.*=false")
endif()
