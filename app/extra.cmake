# The splash picture of the program, under ":/Images/" (its SVG source lies beside it).
qt_add_resources(app app_splash PREFIX "/Images" BASE ${PROJECT_SOURCE_DIR}/resources/splash
  FILES ${PROJECT_SOURCE_DIR}/resources/splash/ambrel-splash.png)

# The version service asked for newer versions. Empty by default: then the
# program sends no version request at all.
set(KR_VERSION_CHECK_URL "" CACHE STRING "Version service endpoint (https://host/repo/version.php); empty sends nothing")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/app/version/VersionChecker.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KR_VERSION_CHECK_URL="${KR_VERSION_CHECK_URL}")

# The main window's page icons (SVG sources in resources/PageIcons/src) and
# the change log shown by the about page.
qt_add_resources(app app_page_icons PREFIX "/Images/PageIcons" BASE ${PROJECT_SOURCE_DIR}/resources/PageIcons
  FILES ${PROJECT_SOURCE_DIR}/resources/PageIcons/heart.png
        ${PROJECT_SOURCE_DIR}/resources/PageIcons/ambrel-records.png
        ${PROJECT_SOURCE_DIR}/resources/PageIcons/ambrel-settings.png
        ${PROJECT_SOURCE_DIR}/resources/PageIcons/ambrel-info.png)
qt_add_resources(app app_changelog PREFIX "/" BASE ${PROJECT_SOURCE_DIR}/resources
  FILES ${PROJECT_SOURCE_DIR}/resources/Ambrel-CHANGELOG.txt)
