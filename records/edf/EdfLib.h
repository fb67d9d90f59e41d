#pragma once
// Thin adapter over EDFlib (libedf). Every call of the record-file classes into
// the library goes through here, so the conversions of paths and texts and the
// meaning of the library's result codes live in one place. Tests use it to look
// into written files directly.

#include <QByteArray>
#include <QString>
#include <memory>

#include <edflib.h>

namespace EdfLib {

// Time unit of the library's read side (100 ns) and of its annotation writes (100 us).
constexpr long long kTimeUnitsPerSecond = EDFLIB_TIME_DIMENSION;
constexpr long long kAnnotationUnitsPerMs = 10;
constexpr int kMaxAnnotationSignals = 64;
constexpr int kLabelBytes = 16;
constexpr int kPrefilterBytes = 80;
constexpr int kDimensionBytes = 8;
constexpr int kPatientFieldBytes = 80;
constexpr int kAnnotationTextBytes = 40;
constexpr int kEdfDigitalMin = -32768;
constexpr int kEdfDigitalMax = 32767;
constexpr int kBdfDigitalMin = -8388608;
constexpr int kBdfDigitalMax = 8388607;

// The library's header record is large (one entry per possible signal); it is
// always held on the heap.
using Header = edf_hdr_struct;
using HeaderPtr = std::unique_ptr<Header>;
HeaderPtr newHeader();

// Readable reason for a negative open code (read or write side).
QString openErrorText(int code);

// Path in the file system's encoding.
QByteArray encodePath(const QString &path);

// --- writing ---
// Returns the handle (>= 0) or a negative library code.
int openWrite(const QString &path, bool bdf, int signalCount);
int setSampleFrequency(int handle, int signal, int samplesPerRecord);
int setPhysicalRange(int handle, int signal, double minimum, double maximum);
int setDigitalRange(int handle, int signal, int minimum, int maximum);
// Texts are passed as bytes: callers make them ASCII and cut them first.
int setLabel(int handle, int signal, const QByteArray &label);
int setPrefilter(int handle, int signal, const QByteArray &text);
int setPhysicalDimension(int handle, int signal, const QByteArray &text);
int setTransducer(int handle, int signal, const QByteArray &text);
int setStartDateTime(int handle, int year, int month, int day, int hour, int minute, int second,
                     int subsecond100ns);
int setPatientName(int handle, const QByteArray &text);
int setPatientCode(int handle, const QByteArray &text);
int setPatientAdditional(int handle, const QByteArray &text);
int setAdminCode(int handle, const QByteArray &text);
int setTechnician(int handle, const QByteArray &text);
int setEquipment(int handle, const QByteArray &text);
int setRecordingAdditional(int handle, const QByteArray &text);
int setGender(int handle, int gender); // 1 male, 0 female
int setBirthDate(int handle, int year, int month, int day);
int setAnnotationSignals(int handle, int count);
// One data record of every signal, signal after signal (physical values).
int writeRecordPhysical(int handle, double *samples);
// One data record of one signal (digital values).
int writeSignalDigital(int handle, int *samples);
// Onset and duration in units of 100 us; duration < 0 means none.
int writeAnnotation(int handle, long long onset, long long duration, const QByteArray &utf8);
int closeFile(int handle);

// --- reading ---
// Returns 0, or the negative error code (the library's detail, not just -1).
// Reading the annotations, the library reads every data record of the file
// while opens and closes of other files wait: EdfAnnotations reads them
// outside that wait.
int openRead(const QString &path, Header *header, bool readAnnotations);
long long seek(int handle, int signal, long long sample);
int readPhysical(int handle, int signal, int count, double *out);
int readDigital(int handle, int signal, int count, int *out);
int annotation(int handle, int index, edf_annotation_struct *out);

// Field of the header record as text, blanks at both ends removed.
QString field(const char *text);

} // namespace EdfLib
