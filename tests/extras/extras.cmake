# The evaluators read and write numbers without the process locale: run them
# again under a Russian locale (decimal comma).
kr_add_locale_test(extras_tst_evaluate ru_RU.UTF-8)
kr_add_locale_test(extras_tst_booleanevaluate ru_RU.UTF-8)
