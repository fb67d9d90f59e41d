#pragma once
// Shared test support: every test runs with its own temporary HOME so that
// the documents folder and settings never touch the user's real ones.

#include <QApplication>
#include <QString>
#include <QtTest>

namespace krtest {

// Points HOME and the XDG folders at a fresh temporary folder that lives until exit.
void isolateHome();

#ifdef KR_TEST_DATA_DIR
// Absolute path of a file in the calling test's data folder (tests/<subsystem>/data).
inline QString dataPath(const QString &relative)
{
    return QStringLiteral(KR_TEST_DATA_DIR) + QLatin1Char('/') + relative;
}
#endif

// Absolute path of a file in the shared recordings folder.
QString sharedDataPath(const QString &relative);

// Runs a Python 3 script of the source tree (tools/...) with arguments;
// returns its standard output, or an empty array and fails the check when it fails.
// Tests that depend on it call QSKIP when python3 is missing.
bool havePython();
QByteArray runPython(const QString &scriptRelativeToSource, const QStringList &args, int timeoutMs = 120000);

// While it lives, no file this process writes may grow beyond `bytes`: a write
// past the limit fails as on a full disk (the signal the system would raise
// for it is ignored). The previous limit and signal handling come back at the end.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_previousLimit = 0;
    void (*m_previousHandler)(int) = nullptr;
};

// The command line of a test program that runs as several CTest entries
// (kr_test_parts in tests/CMakeLists.txt): where KR_TEST_PART is
// "only:f,g" the program runs those test functions, where it is
// "except:f,g" every other one of its object's, so that a function added
// later runs in the last part. Without it, or with functions named on the
// command line, the arguments as they are.
QStringList partArguments(const QObject &test, int argc, char **argv);

} // namespace krtest

#define KR_TEST_MAIN(TestObject)                                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        krtest::isolateHome();                                                                                         \
        QApplication app(argc, argv);                                                                                  \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, krtest::partArguments(tc, argc, argv));                                               \
    }
