#pragma once

#include <QStringList>

// Names of the ECG annotation codes: an annotation code of the wavelet
// annotator is an index into this list of 51 names. Codes 0 to 41 follow the
// MIT-BIH (PhysioNet) annotation numbering.
extern const QStringList annotationCodeNames;
