# libFuzzer targets of the kit extras; built only by Clang (configure with
# CXX=clang++). A short CTest run keeps them working; longer runs by hand:
#   build/tests/extras_fuzz_evaluate -max_total_time=300
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TARGET foundation)
  set(kr_extras_fuzz_flags -fsanitize=fuzzer,address,undefined)
  add_executable(extras_fuzz_evaluate
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_evaluate.cpp
    ${PROJECT_SOURCE_DIR}/extras/eval/Evaluate.cpp
    ${PROJECT_SOURCE_DIR}/extras/eval/BooleanEvaluate.cpp
    ${PROJECT_SOURCE_DIR}/extras/eval/FormulaText.cpp)
  add_executable(extras_fuzz_parseurl
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_parseurl.cpp
    ${PROJECT_SOURCE_DIR}/extras/helpers/HttpHelper.h
    ${PROJECT_SOURCE_DIR}/extras/helpers/HttpHelper.cpp)
  foreach(target extras_fuzz_evaluate extras_fuzz_parseurl)
    target_compile_options(${target} PRIVATE ${kr_extras_fuzz_flags})
    target_link_options(${target} PRIVATE ${kr_extras_fuzz_flags})
    target_link_libraries(${target} PRIVATE foundation)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/../common)
    add_test(NAME ${target} COMMAND ${target} -runs=40000 -seed=1)
    set_tests_properties(${target} PROPERTIES LABELS extras ENVIRONMENT "${KR_TEST_ENV}" TIMEOUT 300)
  endforeach()
endif()
