# Locale-dependent texts (decimal separator, translated size units) run again
# under a Russian and a C system locale, each in its own process.
kr_add_locale_test(foundation_tst_texthelper ru_RU.UTF-8)
kr_add_locale_test(foundation_tst_texthelper C.UTF-8)

# The committed numpy reference of the numeric helpers must match a fresh computation.
if(Python3_EXECUTABLE)
  add_test(NAME foundation_ref_numeric
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/ref_numeric.py --check ${dir}/data/numeric_ref.json)
  set_tests_properties(foundation_ref_numeric PROPERTIES LABELS foundation TIMEOUT 300)
endif()
