# The driver that the tests of the real program load into it (a generic
# input plugin, see driver/AmbrelDriver.cpp), under <build>/tests/plugins/generic.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(KR_XCB QUIET IMPORTED_TARGET xcb)
endif()
if(TARGET ambrel AND TARGET PkgConfig::KR_XCB)
  add_library(ambreldriver MODULE ${CMAKE_CURRENT_SOURCE_DIR}/app/driver/AmbrelDriver.cpp)
  target_link_libraries(ambreldriver PRIVATE Qt6::Widgets PkgConfig::KR_XCB)
  set_target_properties(ambreldriver PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/plugins/generic
    AUTOMOC ON)
  foreach(t app_tst_programstart app_tst_programending app_tst_manyrecords)
    if(TARGET ${t})
      add_dependencies(${t} ambreldriver ambrel)
      target_compile_definitions(${t} PRIVATE KR_DRIVER_PLUGINS="${CMAKE_CURRENT_BINARY_DIR}/plugins")
    endif()
  endforeach()
endif()
