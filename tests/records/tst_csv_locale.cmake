# Typed CSV tables write the system's decimal separator and read a comma as a
# point: run them again under a Russian locale (decimal comma).
kr_add_locale_test(records_tst_csv ru_RU.UTF-8)
kr_add_locale_test(records_tst_cnd ru_RU.UTF-8)
