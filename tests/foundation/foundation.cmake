# Locale-dependent texts (decimal separator, translated size units) run again
# under a Russian and a C system locale, each in its own process.
kr_add_locale_test(foundation_tst_texthelper ru_RU.UTF-8)
kr_add_locale_test(foundation_tst_texthelper C.UTF-8)
