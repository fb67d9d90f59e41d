# The language fallback under a Russian system locale.
kr_add_locale_test(foundation_tst_language ru_RU.UTF-8)
