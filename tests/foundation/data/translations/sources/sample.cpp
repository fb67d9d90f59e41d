// Texts for the translation check's own test (never compiled).
#include <QCoreApplication>
#include <QObject>

class Sample : public QObject
{
    Q_OBJECT
public:
    // Each tr call files its text under the context Sample; the results are discarded.
    void texts()
    {
        tr("A finished text");
        tr("An unfinished text");
        tr("A text no file holds");
        // Passing a count makes these plural texts, with %n standing for the number.
        tr("%n records", nullptr, 3);
        tr("%n files", nullptr, 2);
        tr("First\r\nSecond");
    }
};

// QT_TRANSLATE_NOOP marks the text under Sample without translating it, and kMarked keeps the
// source text.
const char *const kMarked = QT_TRANSLATE_NOOP("Sample", "A marked text");

namespace {

struct SampleReasonsText
{
    // The tr functions this declares use the context SampleReasons, not the struct name.
    Q_DECLARE_TR_FUNCTIONS(SampleReasons)
};

QString device()
{
    return SampleReasonsText::tr("%1 is a device, not a file.");
}

QString pipe()
{
    return SampleReasonsText::tr("%1 is a pipe, not a file.");
}

QString lines()
{
    return SampleReasonsText::tr("Line one\r\nLine two");
}

} // namespace
