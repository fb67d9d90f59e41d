# The package sets of tools/install-deps.sh: what the run command installs
# and what the test command installs besides (tests/tools/tst_packagesets.py).
if(Python3_EXECUTABLE)
  add_test(NAME tools_tst_packagesets
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tst_packagesets.py ${PROJECT_SOURCE_DIR})
  set_tests_properties(tools_tst_packagesets PROPERTIES LABELS tools TIMEOUT 300)
endif()
