# The analysis dump tool (tools/analysis_dump.cpp): prints a record's peaks and
# RR series as JSON, as the record page computes them. The peak test runs it.
add_executable(analysis_dump ${PROJECT_SOURCE_DIR}/tools/analysis_dump.cpp)
target_link_libraries(analysis_dump PRIVATE analysis Qt6::Widgets)
target_include_directories(analysis_dump PRIVATE ${PROJECT_SOURCE_DIR})
if(TARGET analysis_tst_experimentpeaks)
  add_dependencies(analysis_tst_experimentpeaks analysis_dump)
  target_compile_definitions(analysis_tst_experimentpeaks PRIVATE
    KR_ANALYSIS_DUMP="$<TARGET_FILE:analysis_dump>")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz.cmake)
# The statistics reference test runs the dump tool on record 100.
if(TARGET analysis_tst_hrvreference)
  add_dependencies(analysis_tst_hrvreference analysis_dump)
  target_compile_definitions(analysis_tst_hrvreference PRIVATE
    KR_ANALYSIS_DUMP="$<TARGET_FILE:analysis_dump>")
endif()
