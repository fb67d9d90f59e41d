# The program-start test runs the built program.
if(TARGET ambrel AND TARGET app_tst_programstart)
  add_dependencies(app_tst_programstart ambrel)
endif()
