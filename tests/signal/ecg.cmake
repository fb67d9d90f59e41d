# R-peak scoring tool for annotated recordings (tools/score_ecg.cpp) and its
# run on MIT-BIH record 100: fails when the sensitivity or positive
# predictivity of the wavelet path or of the threshold path falls below 99 %.
add_executable(score_ecg ${PROJECT_SOURCE_DIR}/tools/score_ecg.cpp)
target_link_libraries(score_ecg PRIVATE signal foundation EDFlib::edf Qt6::Core)
target_include_directories(score_ecg PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(score_ecg PRIVATE
  KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KR_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data"
  KR_PYTHON3="${Python3_EXECUTABLE}")
add_test(NAME signal_score_ecg_mitdb100 COMMAND score_ecg --min-percent 99)
set_tests_properties(signal_score_ecg_mitdb100 PROPERTIES LABELS signal TIMEOUT 600)
# the same record resampled to 250 and 500 Hz (scipy resample_poly)
if(Python3_EXECUTABLE)
  add_test(NAME signal_score_ecg_mitdb100_resampled COMMAND score_ecg --rates 250,500 --min-percent 99)
  set_tests_properties(signal_score_ecg_mitdb100_resampled PROPERTIES LABELS signal TIMEOUT 600)
endif()
