# Translations: the .ts sources under resources/translations are compiled to
# .qm files by lrelease and built into the resources under ":/translations/".
file(GLOB kr_ts_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/translations/*.ts)
if(kr_ts_files)
  set(kr_qm_dir ${CMAKE_BINARY_DIR}/translations_qm)
  set_source_files_properties(${kr_ts_files} PROPERTIES OUTPUT_LOCATION ${kr_qm_dir})
  qt_add_lrelease(foundation TS_FILES ${kr_ts_files} QM_FILES_OUTPUT_VARIABLE kr_qm_files)
  qt_add_resources(foundation foundation_translations
    PREFIX "/translations"
    BASE ${kr_qm_dir}
    FILES ${kr_qm_files})
endif()

# POSIX access control lists (libacl): the staged write keeps a file's list,
# and a file made for a record gets one no wider than the record's.
find_path(ACL_INCLUDE_DIR sys/acl.h REQUIRED)
find_library(ACL_LIBRARY acl REQUIRED)
target_include_directories(foundation PUBLIC ${ACL_INCLUDE_DIR})
target_link_libraries(foundation PUBLIC ${ACL_LIBRARY})
