# Wavelet filter banks of the ECG annotation library, under ":/ECG/filters".
kr_add_resource_dir(signal ecg_filters ECG/filters "/ECG/filters")
