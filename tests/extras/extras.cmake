# The evaluators read and write numbers without the process locale: run them
# again under a Russian locale (decimal comma).
kr_add_locale_test(extras_tst_evaluate ru_RU.UTF-8)
kr_add_locale_test(extras_tst_booleanevaluate ru_RU.UTF-8)
# The language of settings with a language starts from the system language:
# run the test again under a Russian and a German system.
kr_add_locale_test(extras_tst_settingswithlanguage ru_RU.UTF-8)
kr_add_locale_test(extras_tst_settingswithlanguage de_DE.UTF-8)

# ThreadSanitizer builds: Qt's own locks are invisible to the sanitizer (see
# tsan.supp). QProcess starts its children in a way the sanitizer takes for a
# fork of a threaded process; they exec at once, so threads after it are fine.
if(KR_TSAN)
  get_property(kr_extras_tests DIRECTORY PROPERTY TESTS)
  list(FILTER kr_extras_tests INCLUDE REGEX "^extras_")
  set_property(TEST ${kr_extras_tests} APPEND PROPERTY ENVIRONMENT
    "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp die_after_fork=0")
endif()
