# The evaluators read and write numbers without the process locale: run them
# again under a Russian locale (decimal comma).
kr_add_locale_test(extras_tst_evaluate ru_RU.UTF-8)
kr_add_locale_test(extras_tst_booleanevaluate ru_RU.UTF-8)
# The language of settings with a language starts from the system language:
# run the test again under a Russian and a German system.
kr_add_locale_test(extras_tst_settingswithlanguage ru_RU.UTF-8)
kr_add_locale_test(extras_tst_settingswithlanguage de_DE.UTF-8)
