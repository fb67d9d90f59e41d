# libFuzzer targets of the device layer; built only by Clang (configure with
# CXX=clang++). A short CTest run keeps them working; longer runs by hand:
#   build/tests/devices_fuzz_grabber -max_total_time=300
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TARGET foundation)
  add_executable(devices_fuzz_grabber
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_grabber.cpp
    ${PROJECT_SOURCE_DIR}/devices/headset/CorvaneDataGrabber.cpp)
  target_compile_options(devices_fuzz_grabber PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(devices_fuzz_grabber PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(devices_fuzz_grabber PRIVATE foundation)
  add_test(NAME devices_fuzz_grabber COMMAND devices_fuzz_grabber -runs=30000 -seed=1)
  set_tests_properties(devices_fuzz_grabber PROPERTIES LABELS devices ENVIRONMENT "${KR_TEST_ENV}" TIMEOUT 300)
endif()
