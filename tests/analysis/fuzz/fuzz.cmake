# libFuzzer target of the sidecar text forms; built only by Clang (configure
# with CXX=clang++). A short CTest run keeps it working; longer runs by hand:
#   build/tests/analysis_fuzz_sidecartext -max_total_time=300
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TARGET app)
  add_executable(analysis_fuzz_sidecartext
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_sidecartext.cpp
    ${PROJECT_SOURCE_DIR}/app/SidecarText.cpp
    ${PROJECT_SOURCE_DIR}/analysis/RRSeries.cpp)
  target_compile_options(analysis_fuzz_sidecartext PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(analysis_fuzz_sidecartext PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(analysis_fuzz_sidecartext PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(analysis_fuzz_sidecartext PRIVATE app)
  add_test(NAME analysis_fuzz_sidecartext COMMAND analysis_fuzz_sidecartext -runs=30000 -seed=1)
  set_tests_properties(analysis_fuzz_sidecartext PROPERTIES LABELS analysis ENVIRONMENT "${KR_TEST_ENV}" TIMEOUT 300)
endif()
