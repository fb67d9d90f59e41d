# The interface language chosen at the first start and kept by the first
# save, under an English and a Russian system locale.
kr_add_locale_test(app_tst_startup en_US.UTF-8)
kr_add_locale_test(app_tst_startup ru_RU.UTF-8)
