# Device pictures of the device cards, under ":/Images/CorvaneDevices/". The
# PNG pictures are rendered at build time from their SVG sources in
# resources/CorvaneDevices/src by tools/svg2png.cpp; the SVG pictures are
# used as they are.
add_executable(kr_svg2png ${PROJECT_SOURCE_DIR}/tools/svg2png.cpp)
target_link_libraries(kr_svg2png PRIVATE Qt6::Gui Qt6::Svg)

set(kr_device_src ${PROJECT_SOURCE_DIR}/resources/CorvaneDevices)
set(kr_device_png_dir ${CMAKE_BINARY_DIR}/device_pictures)
file(GLOB kr_device_svgs CONFIGURE_DEPENDS ${kr_device_src}/src/*.svg)
set(kr_device_pngs)
foreach(svg IN LISTS kr_device_svgs)
  get_filename_component(name ${svg} NAME_WE)
  set(png ${kr_device_png_dir}/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kr_device_png_dir}
    COMMAND kr_svg2png ${svg} ${png} 64
    DEPENDS kr_svg2png ${svg}
    COMMENT "Rendering device picture ${name}.png"
    VERBATIM)
  list(APPEND kr_device_pngs ${png})
endforeach()
qt_add_resources(live live_device_pictures PREFIX "/Images/CorvaneDevices" BASE ${kr_device_png_dir}
  FILES ${kr_device_pngs})
file(GLOB kr_device_plain_svgs CONFIGURE_DEPENDS ${kr_device_src}/*.svg)
qt_add_resources(live live_device_svg_pictures PREFIX "/Images/CorvaneDevices" BASE ${kr_device_src}
  FILES ${kr_device_plain_svgs})
