# The property editor's list and screenshot tests edit the virtual-device
# settings too, which live in the device library (the kit itself never links it).
target_link_libraries(kit_tst_propertylists PRIVATE devices)
target_link_libraries(kit_tst_propertyscreens PRIVATE devices)
# Typed decimals follow the system locale: run the views again with a decimal comma.
kr_add_locale_test(kit_tst_propertyviews ru_RU.UTF-8)
