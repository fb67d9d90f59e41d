// The font-carrying base of the analysis views.

#include "KrTest.h"

#include "app/FontableWidget.h"

namespace {

// Counts each onFontChanged call on top of the base widget, so the tests can see whether a setter
// notified.
class CountingWidget : public FontableWidget
{
public:
    using FontableWidget::FontableWidget;
    int changes = 0;

protected:
    void onFontChanged() override
    {
        ++changes;
        // Forwarding keeps the base reaction to a change, so the font and metrics checks see the
        // widget's real state.
        FontableWidget::onFontChanged();
    }
};

} // namespace

class TestFontableWidget : public QObject
{
    Q_OBJECT

private slots:
    void startsFromClassDefaults()
    {
        // The statics are saved and restored right after construction, before any QCOMPARE,
        // because a failed QCOMPARE returns at once and would otherwise leave every later test
        // with the changed defaults.
        const QString family = FontableWidget::defaultFamily;
        const float size = FontableWidget::defaultSize;
        // The class default is 14, which the "same" row of sizeChanges relies on.
        QCOMPARE(size, 14.0f);
        FontableWidget::defaultFamily = "DejaVu Sans";
        FontableWidget::defaultSize = 12;
        FontableWidget w;
        FontableWidget::defaultFamily = family;
        FontableWidget::defaultSize = size;
        QCOMPARE(w.fontFamily(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(w.fontSize(), 12.0f);
        QCOMPARE(w.textFont().pointSize(), 12);
        QCOMPARE(w.textFont().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(w.color(), QColor(Qt::black));
        QCOMPARE(w.textFontMetrics().height(), QFontMetrics(w.textFont()).height());
    }

    void sizeChanges_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("points");
        // A negative size is ignored; an equal size does not notify; 10.7 notifies once and gives
        // point size 10, truncated rather than rounded to 11.
        QTest::newRow("negative") << -1.0f << 0 << 14;
        QTest::newRow("same") << 14.0f << 0 << 14;
        QTest::newRow("truncated") << 10.7f << 1 << 10;
    }
    void sizeChanges()
    {
        QFETCH(float, size);
        QFETCH(int, changes);
        QFETCH(int, points);
        CountingWidget w;
        w.setFontSize(size);
        QCOMPARE(w.changes, changes);
        QCOMPARE(w.textFont().pointSize(), points);
        QCOMPARE(w.textFontMetrics().height(), QFontMetrics(w.textFont()).height());
    }

    void familyAndColour()
    {
        CountingWidget w;
        // Setting the current family again does not notify.
        w.setFontFamily(w.fontFamily());
        QCOMPARE(w.changes, 0);
        w.setFontFamily("DejaVu Serif");
        QCOMPARE(w.changes, 1);
        QCOMPARE(w.textFont().family(), QStringLiteral("DejaVu Serif"));
        w.setColor(Qt::black); // stored and rebuilt even when equal
        QCOMPARE(w.changes, 2);
    }

    void sharedTextOptions()
    {
        FontableWidget a;
        // The NoWrap change to this static is never undone, so any later test in this process sees
        // it.
        FontableWidget::rightAlignedOption.setWrapMode(QTextOption::NoWrap);
        FontableWidget b;
        QCOMPARE(FontableWidget::rightAlignedOption.alignment(), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(FontableWidget::centeredOption.alignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(FontableWidget::topCenteredOption.alignment(), Qt::AlignTop | Qt::AlignHCenter);
        // Set up once: a later widget does not reset what a view changed.
        QCOMPARE(FontableWidget::rightAlignedOption.wrapMode(), QTextOption::NoWrap);
    }
};

KR_TEST_MAIN(TestFontableWidget)
#include "tst_fontablewidget.moc"
