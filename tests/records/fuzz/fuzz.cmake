# libFuzzer target of the EDF reader on hostile headers and annotation
# signals; built only by Clang (configure with CXX=clang++). A short CTest
# run, seeded with the files of corpus/, keeps it working; longer runs by
# hand (new inputs go into the scratch folder named first):
#   build/tests/records_fuzz_edfheader -max_total_time=300 /tmp/edfheader tests/records/fuzz/corpus
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TARGET records)
  add_executable(records_fuzz_edfheader
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_edfheader.cpp
    ${PROJECT_SOURCE_DIR}/records/edf/EdfInPlaceReader.cpp
    ${PROJECT_SOURCE_DIR}/records/edf/EDFReader.cpp
    ${PROJECT_SOURCE_DIR}/records/edf/EdfLayout.cpp
    ${PROJECT_SOURCE_DIR}/records/RizevuCommon.cpp)
  target_compile_options(records_fuzz_edfheader PRIVATE -fsanitize=fuzzer,address,undefined,float-cast-overflow
    -fno-sanitize-recover=all)
  target_link_options(records_fuzz_edfheader PRIVATE -fsanitize=fuzzer,address,undefined,float-cast-overflow)
  # The meta-objects of the reader come with the records library.
  set_target_properties(records_fuzz_edfheader PROPERTIES AUTOMOC OFF)
  target_include_directories(records_fuzz_edfheader PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(records_fuzz_edfheader PRIVATE records)
  set(seeds ${CMAKE_CURRENT_LIST_DIR}/corpus/plain ${CMAKE_CURRENT_LIST_DIR}/corpus/labels
    ${CMAKE_CURRENT_LIST_DIR}/corpus/years)
  string(REPLACE ";" "," seeds "${seeds}")
  add_test(NAME records_fuzz_edfheader COMMAND records_fuzz_edfheader -runs=1000 -seed=1 -seed_inputs=${seeds})
  set_tests_properties(records_fuzz_edfheader PROPERTIES LABELS records ENVIRONMENT "${KR_TEST_ENV}" TIMEOUT 300)
endif()
