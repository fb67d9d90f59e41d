#pragma once
// Runs tools/ref_wavelet.py (numpy/pywt) on a list of wavelet cases.

#include <QJsonArray>

namespace waveletref {

// Writes the cases to a temporary job file, runs the script on it and returns
// its results, one per case; empty on failure.
QJsonArray runReference(const QJsonArray &cases);

} // namespace waveletref
