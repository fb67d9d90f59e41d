# Settings files must not depend on the system locale (decimal comma in ru_RU).
kr_add_locale_test(foundation_tst_settings ru_RU.UTF-8)
kr_add_locale_test(foundation_tst_settingsdescription ru_RU.UTF-8)
kr_add_locale_test(foundation_tst_settingsfaults ru_RU.UTF-8)
