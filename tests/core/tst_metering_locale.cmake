# The computed-values rows of a metered recording use the system's decimal
# separator: run the metering tests again under a Russian locale (decimal comma).
kr_add_locale_test(core_tst_metering ru_RU.UTF-8)
