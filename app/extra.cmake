# The splash picture of the program, under ":/Images/" (its SVG source lies beside it).
qt_add_resources(app app_splash PREFIX "/Images" BASE ${PROJECT_SOURCE_DIR}/resources/splash
  FILES ${PROJECT_SOURCE_DIR}/resources/splash/ambrel-splash.png)
