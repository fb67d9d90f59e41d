/*
 * Wraps EDFlib's C calls so that paths become file-system bytes, texts go in as byte arrays, and
 * the library's negative result codes become readable text. Opening and closing, for reading or
 * writing, share one process-wide mutex, so the library's table of open files is changed by one
 * caller at a time. The setters, writes, seeks and reads that follow work on a handle and take no
 * lock. A writer goes from openWrite through the setters and writes to closeFile, while a reader
 * fills a Header with openRead and then seeks and reads by its handle.
 */
#include "records/edf/EdfLib.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <memory>
#include <mutex>

namespace EdfLib {

namespace {
// The library keeps its open files in one table without a lock of its own:
// opening and closing go one at a time, whatever thread (a worker writing a
// filtered copy, the window's thread closing a recording).
std::mutex &tableLock()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // safe across threads, so every caller gets the same mutex.
    static std::mutex lock;
    return lock;
}
} // namespace

HeaderPtr newHeader()
{
    HeaderPtr h(new Header);
    // The whole C struct is zeroed so no field holds leftover bytes, and a handle of -1 marks it
    // as tied to no open file.
    std::memset(h.get(), 0, sizeof(Header));
    h->handle = -1;
    return h;
}

QString openErrorText(int code)
{
    switch (code) {
    case EDFLIB_MALLOC_ERROR: return QStringLiteral("out of memory");
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY: return QStringLiteral("cannot open or create the file");
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS: return QStringLiteral("not a valid EDF or BDF file (format errors)");
    case EDFLIB_MAXFILES_REACHED: return QStringLiteral("too many files opened");
    case EDFLIB_FILE_READ_ERROR: return QStringLiteral("read error");
    case EDFLIB_FILE_ALREADY_OPENED: return QStringLiteral("file already opened");
    case EDFLIB_FILETYPE_ERROR: return QStringLiteral("wrong file type");
    case EDFLIB_FILE_WRITE_ERROR: return QStringLiteral("write error");
    case EDFLIB_NUMBER_OF_SIGNALS_INVALID: return QStringLiteral("invalid number of signals");
    case EDFLIB_FILE_IS_DISCONTINUOUS: return QStringLiteral("discontinuous file (EDF+D or BDF+D) is not supported");
    case EDFLIB_INVALID_READ_ANNOTS_VALUE: return QStringLiteral("invalid annotation mode");
    case EDFLIB_ARCH_ERROR: return QStringLiteral("unsupported architecture");
    // Codes not listed above keep their number, so -99 reads "library error -99".
    default: return QStringLiteral("library error %1").arg(code);
    }
}

QByteArray encodePath(const QString &path) { return QFile::encodeName(path); }

int openWrite(const QString &path, bool bdf, int signalCount)
{
    const QByteArray name = encodePath(path);
    const std::lock_guard<std::mutex> lock(tableLock());
    // The flag picks BDF+ over EDF+, and the result is the library's handle (0 or more) or its
    // negative error code.
    return edfopen_file_writeonly(name.constData(), bdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS,
                                  signalCount);
}

int setSampleFrequency(int handle, int signal, int samplesPerRecord)
{
    return edf_set_samplefrequency(handle, signal, samplesPerRecord);
}

int setPhysicalRange(int handle, int signal, double minimum, double maximum)
{
    // Both setters always run, even when the first one fails, and the result is -1 if either
    // failed (a = 0, b = -2 gives -1), so the library's own code is not passed on.
    const int a = edf_set_physical_maximum(handle, signal, maximum);
    const int b = edf_set_physical_minimum(handle, signal, minimum);
    return (a < 0 || b < 0) ? -1 : 0;
}

int setDigitalRange(int handle, int signal, int minimum, int maximum)
{
    const int a = edf_set_digital_maximum(handle, signal, maximum);
    const int b = edf_set_digital_minimum(handle, signal, minimum);
    return (a < 0 || b < 0) ? -1 : 0;
}

int setLabel(int handle, int signal, const QByteArray &label)
{
    return edf_set_label(handle, signal, label.constData());
}
int setPrefilter(int handle, int signal, const QByteArray &text)
{
    return edf_set_prefilter(handle, signal, text.constData());
}
int setPhysicalDimension(int handle, int signal, const QByteArray &text)
{
    return edf_set_physical_dimension(handle, signal, text.constData());
}
int setTransducer(int handle, int signal, const QByteArray &text)
{
    return edf_set_transducer(handle, signal, text.constData());
}

int setStartDateTime(int handle, int year, int month, int day, int hour, int minute, int second,
                     int subsecond100ns)
{
    // The subsecond part, in units of 100 ns, is set only after the date and whole seconds were
    // accepted.
    if (edf_set_startdatetime(handle, year, month, day, hour, minute, second) < 0)
        return -1;
    return edf_set_subsecond_starttime(handle, subsecond100ns);
}

int setPatientName(int handle, const QByteArray &text) { return edf_set_patientname(handle, text.constData()); }
int setPatientCode(int handle, const QByteArray &text) { return edf_set_patientcode(handle, text.constData()); }
int setPatientAdditional(int handle, const QByteArray &text)
{
    return edf_set_patient_additional(handle, text.constData());
}
int setAdminCode(int handle, const QByteArray &text) { return edf_set_admincode(handle, text.constData()); }
int setTechnician(int handle, const QByteArray &text) { return edf_set_technician(handle, text.constData()); }
int setEquipment(int handle, const QByteArray &text) { return edf_set_equipment(handle, text.constData()); }
int setRecordingAdditional(int handle, const QByteArray &text)
{
    return edf_set_recording_additional(handle, text.constData());
}
int setGender(int handle, int gender) { return edf_set_gender(handle, gender); }
int setBirthDate(int handle, int year, int month, int day) { return edf_set_birthdate(handle, year, month, day); }
int setAnnotationSignals(int handle, int count) { return edf_set_number_of_annotation_signals(handle, count); }

int writeRecordPhysical(int handle, double *samples) { return edf_blockwrite_physical_samples(handle, samples); }
int writeSignalDigital(int handle, int *samples) { return edfwrite_digital_samples(handle, samples); }

int writeAnnotation(int handle, long long onset, long long duration, const QByteArray &utf8)
{
    return edfwrite_annotation_utf8(handle, onset, duration, utf8.constData());
}

int closeFile(int handle)
{
    // Closing takes the same lock as opening, so a close on one thread never changes the table
    // while another thread opens a file.
    const std::lock_guard<std::mutex> lock(tableLock());
    return edfclose_file(handle);
}

int openRead(const QString &path, Header *header, bool readAnnotations)
{
    // The header is cleared before the open, so a failed open leaves nothing from an earlier file
    // in it.
    std::memset(header, 0, sizeof(Header));
    header->handle = -1;
    const QByteArray name = encodePath(path);
    int rc = 0;
    {
        const std::lock_guard<std::mutex> lock(tableLock());
        // The lock stays held for the whole open, and with annotations asked for, that includes
        // the library reading every data record.
        rc = edfopen_file_readonly(name.constData(), header,
                                   readAnnotations ? EDFLIB_READ_ALL_ANNOTATIONS : EDFLIB_DO_NOT_READ_ANNOTATIONS);
    }
    if (rc == 0)
        return 0;
    // The library reports -1 and leaves the reason in the file type field.
    const int code = header->filetype < 0 ? header->filetype : -1;
    // The handle is reset so the caller never uses a handle left by a failed open.
    header->handle = -1;
    return code;
}

// EDFSEEK_SET counts the sample from the start of that signal, not from the current position.
long long seek(int handle, int signal, long long sample) { return edfseek(handle, signal, sample, EDFSEEK_SET); }

int readPhysical(int handle, int signal, int count, double *out)
{
    return edfread_physical_samples(handle, signal, count, out);
}

int readDigital(int handle, int signal, int count, int *out)
{
    return edfread_digital_samples(handle, signal, count, out);
}

int annotation(int handle, int index, edf_annotation_struct *out) { return edf_get_annotation(handle, index, out); }

// Header fields are padded with blanks, so trimming makes "uV      " read as "uV".
QString field(const char *text) { return QString::fromUtf8(text).trimmed(); }

} // namespace EdfLib
