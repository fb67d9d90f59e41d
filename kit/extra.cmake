# Look of the widget kit: themes, style sheets, icons and the interface fonts.
kr_add_resource_dir(kit kit_themes themes "/themes")
kr_add_resource_dir(kit kit_icons icons "/icons")
kr_add_resource_dir(kit kit_images Images "/Images")
qt_add_resources(kit kit_product_style PREFIX "/" BASE ${PROJECT_SOURCE_DIR}/resources
  FILES ${PROJECT_SOURCE_DIR}/resources/CorvaneProStyles.css)

# The Roboto Condensed faces come from Debian's fonts-roboto-unhinted at build
# time (they are not kept in the source tree) and live under ":/Fonts/".
set(kr_font_source /usr/share/fonts/truetype/roboto/unhinted)
set(kr_font_dir ${CMAKE_BINARY_DIR}/kit_fonts)
set(kr_fonts)
foreach(face Regular Italic Light LightItalic Bold BoldItalic)
  set(src ${kr_font_source}/RobotoCondensed-${face}.ttf)
  if(NOT EXISTS ${src})
    message(FATAL_ERROR "Missing ${src}: install fonts-roboto-unhinted (tools/install-deps.sh)")
  endif()
  configure_file(${src} ${kr_font_dir}/RobotoCondensed-${face}.ttf COPYONLY)
  list(APPEND kr_fonts ${kr_font_dir}/RobotoCondensed-${face}.ttf)
endforeach()
qt_add_resources(kit kit_fonts PREFIX "/Fonts" BASE ${kr_font_dir} FILES ${kr_fonts})
