# Build rules shared by every subsystem, test and benchmark.

# kr_add_subsystem(name [DEPS lib...] [QT component...] [LIBS target...])
# Builds a static library from every .cpp/.h below <name>/ (sources appear
# by being added; no list to edit). A subsystem without sources yet is skipped.
function(kr_add_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;QT;LIBS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS A_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  foreach(c IN LISTS A_QT)
    target_link_libraries(${name} PUBLIC Qt6::${c})
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# Adds every file below <resources>/<subdir> to <target> under the resource
# prefix <prefix> (e.g. kr_add_resource_dir(signal ecg_filters ECG/filters "/ECG/filters")).
function(kr_add_resource_dir target name subdir prefix)
  set(base ${PROJECT_SOURCE_DIR}/resources/${subdir})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${base}/*)
  if(files)
    qt_add_resources(${target} ${name} PREFIX ${prefix} BASE ${base} FILES ${files})
  endif()
endfunction()

# kr_find_programs(<out> <dir> <prefix>) - the programs of a folder: each
# <prefix>*.cpp file and each <prefix>* folder is one program. Sets <out> to
# the list of their paths; kr_program_sources(<out> <path>) gives the sources.
function(kr_find_programs out dir prefix)
  file(GLOB singles CONFIGURE_DEPENDS ${dir}/${prefix}*.cpp)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/${prefix}*)
  set(result ${singles})
  foreach(f IN LISTS entries)
    if(IS_DIRECTORY ${f})
      list(APPEND result ${f})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(kr_program_sources out path)
  if(IS_DIRECTORY ${path})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.h)
  else()
    set(files ${path})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
