/*
 * Tests UIHelper's widget factories, layout helpers and SVG loading, TimeEdit's display format and
 * stepping, IconWidget's fitting, dimming and animation, NPushButton's hover, enable, click and
 * visibility signals, and CursorHelper's widget registry. SVG files are written into a temporary
 * directory; kWideSvg, a 24 by 12 opaque picture, is the common input for size and colour checks.
 * Opening a link goes through RecordingLauncher, installed with Platform::setLauncher for one slot
 * and removed before it ends. Painting checks use krtest::renderWidget and paintedRows to find
 * which pixels were drawn.
 */
#include "KitTestFiles.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "kit/CursorHelper.h"
#include "kit/IconWidget.h"
#include "kit/NPushButton.h"
#include "kit/TimeEdit.h"
#include "kit/UIHelper.h"
#include "platform/Platform.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// A 24 x 12 picture filled with one opaque colour.
const QByteArray kWideSvg = "<svg fill=\"#000\" xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\" "
                            "viewBox=\"0 0 24 12\"><rect width=\"24\" height=\"12\"/></svg>";

// Records each URL instead of opening it and reports success, so a click can be checked without
// leaving the test.
class RecordingLauncher : public Platform::Launcher
{
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

// The rows of an image that hold any visible pixel, as [first, last].
QPair<int, int> paintedRows(const QImage &image)
{
    // Both stay -1 for an image with no visible pixel.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) {
                // Only the first visible row sets first; every visible row moves last.
                if (first < 0)
                    first = y;
                last = y;
                // One visible pixel is enough for a row, so the rest of it is skipped.
                break;
            }
    return {first, last};
}

} // namespace

class TestUIHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &content)
    {
        return kittest::writeFile(m_dir, name, content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        krtest::installLook();
    }

    void generateLabel_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("expected");
        // Traced rules: font-size only for a size above 0, colour always as lowercase "#rrggbb"
        // (so "#C44" becomes "#cc4444"), bold and family only when set, in that order.
        QTest::newRow("no size, bold, family")
            << 0 << QColor(Qt::black) << true << "Roboto Condensed"
            << "QLabel { color: #000000; font-weight: bold; font-family: Roboto Condensed; }";
        QTest::newRow("size and colour only")
            << 14 << QColor("#C44") << false << "" << "QLabel { font-size: 14px; color: #cc4444; }";
        QTest::newRow("negative size") << -3 << QColor(Qt::white) << false << "" << "QLabel { color: #ffffff; }";
    }
    void generateLabel()
    {
        QFETCH(int, size);
        QFETCH(QColor, color);
        QFETCH(bool, bold);
        QFETCH(QString, family);
        QFETCH(QString, expected);
        // The label has no parent, so the unique_ptr is its only owner.
        std::unique_ptr<QLabel> label(UIHelper::GenerateLabel("text", size, color, bold, family));
        QCOMPARE(label->styleSheet(), expected);
        QCOMPARE(label->text(), QString("text"));
        QVERIFY(!label->parent());
        if (bold) {
            // GenerateBoldLabel must produce the same sheet as GenerateLabel with bold set.
            std::unique_ptr<QLabel> boldLabel(UIHelper::GenerateBoldLabel("text", size, color, family));
            QCOMPARE(boldLabel->styleSheet(), expected);
        }
    }

    void clearLayout_data()
    {
        QTest::addColumn<bool>("deleteLayout");
        QTest::newRow("keep the layout") << false;
        QTest::newRow("delete the layout") << true;
    }
    void clearLayout()
    {
        QFETCH(bool, deleteLayout);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // QPointer turns null when its object is deleted, which is how deletion is checked below.
        QPointer<QLabel> a = new QLabel("a"), b = new QLabel("b"), inner = new QLabel("inner");
        auto *nested = new QHBoxLayout;
        QPointer<QObject> nestedAlive = nested;
        nested->addWidget(inner);
        layout->addWidget(a);
        layout->addLayout(nested);
        layout->addWidget(b);
        // The stretch item has no widget; clearing must remove it too for count to reach 0.
        layout->addStretch();

        UIHelper::ClearLayout(layout, deleteLayout);
        // Widgets inside the nested layout are deleted along with it.
        QVERIFY(!a && !b && !inner && !nestedAlive);
        if (deleteLayout) {
            QVERIFY(!host.layout());
        } else {
            QCOMPARE(host.layout(), layout);
            QCOMPARE(layout->count(), 0);
        }
        // A null layout must be ignored.
        UIHelper::ClearLayout(nullptr, true);
    }

    void deleteWidgetAndItem()
    {
        auto *host = new QWidget;
        QPointer<QWidget> hostAlive = host;
        auto *layout = new QVBoxLayout(host);
        QPointer<QLabel> child = new QLabel;
        QPointer<QLabel> loose = new QLabel;
        layout->addWidget(child);
        layout->addWidget(loose);
        // takeAt detaches the item; Delete on the item also deletes the widget it holds.
        UIHelper::Delete(layout->takeAt(1));
        QVERIFY(!loose);
        // Deleting the host also deletes its child widgets.
        UIHelper::Delete(host);
        QVERIFY(!hostAlive && !child);
        // The casts pick each overload so both are checked with null.
        UIHelper::Delete(static_cast<QWidget *>(nullptr));
        UIHelper::Delete(static_cast<QLayoutItem *>(nullptr));
    }

    void insertToWidget()
    {
        QWidget container;
        auto *old = new QVBoxLayout(&container);
        QPointer<QLabel> previous = new QLabel("old");
        old->addWidget(previous);
        auto *widget = new QLabel("new");

        // The old layout and the widgets in it are deleted and a grid holding only the new widget
        // takes their place.
        UIHelper::InsertToWidget(&container, widget, 5, Qt::AlignTop);
        QVERIFY(!previous);
        auto *grid = qobject_cast<QGridLayout *>(container.layout());
        QVERIFY(grid);
        QCOMPARE(grid->count(), 1);
        QCOMPARE(grid->itemAtPosition(0, 0)->widget(), widget);
        QCOMPARE(grid->itemAtPosition(0, 0)->alignment(), Qt::AlignTop);
        // The margin argument is used on all four sides and spacing is always 0.
        QCOMPARE(grid->contentsMargins(), QMargins(5, 5, 5, 5));
        QCOMPARE(grid->horizontalSpacing(), 0);
        QCOMPARE(grid->verticalSpacing(), 0);

        // A second insertion replaces the first widget.
        QPointer<QLabel> first = widget;
        // Default margin and alignment; the previous widget is deleted, not just removed.
        UIHelper::InsertToWidget(&container, new QLabel("third"));
        QVERIFY(!first);
    }

    void findValidResource_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty list") << QStringList{} << "";
        QTest::newRow("none exists") << QStringList{":/nope.svg", "/no/such/file"} << "";
        // The first existing path wins even though a later one also exists.
        QTest::newRow("second of three") << QStringList{":/Images/nope.svg", ":/icons/close.svg", ":/icons/check.svg"}
                                         << ":/icons/close.svg";
    }
    void findValidResource()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, expected);
        QCOMPARE(UIHelper::findValidResource(candidates), expected);
    }

    void fixedSizeSvg_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fixed");
        // A side of 0 means no fixed size is set and the icon size stays the button default.
        QTest::newRow("zero width") << QSize(0, 24) << false;
        QTest::newRow("both sides") << QSize(32, 16) << true;
    }
    void fixedSizeSvg()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fixed);
        std::unique_ptr<QPushButton> button(UIHelper::FixedSizeSvg(writeFile("wide.svg", kWideSvg), size, "#C44"));
        QVERIFY(button->isFlat());
        QCOMPARE(button->contentsMargins(), QMargins());
        QVERIFY(!button->icon().isNull());
        // The centre of the 24 by 12 picture shows the requested colour, so the fill was replaced.
        QCOMPARE(button->icon().pixmap(24, 12).toImage().pixelColor(12, 6), QColor("#C44"));
        if (fixed) {
            QCOMPARE(button->minimumSize(), size);
            QCOMPARE(button->maximumSize(), size);
            QCOMPARE(button->iconSize(), size);
        } else {
            QPushButton plain;
            QCOMPARE(button->minimumSize(), QSize(0, 0));
            QCOMPARE(button->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            QCOMPARE(button->iconSize(), plain.iconSize());
        }
        // An unreadable file still gives a button, only with a null icon.
        std::unique_ptr<QPushButton> missing(UIHelper::FixedSizeSvg(m_dir.filePath("none.svg"), size, "#C44"));
        QVERIFY(missing->icon().isNull());
    }

    void rootFillSubstitution_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fill first") << QByteArray("<svg fill=\"#000\" width=\"2\"/>") << "<svg fill=\"#C44\" width=\"2\"/>";
        QTest::newRow("fill not first") << QByteArray("<svg width=\"2\" fill=\"#000\"/>")
                                        << "<svg width=\"2\" fill=\"#000\"/>";
        QTest::newRow("no closing quote") << QByteArray("<svg fill=\"#000") << "<svg fill=\"#000";
    }
    void rootFillSubstitution()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QString, expected);
        // The match must stand above position 0, as in every real file.
        QCOMPARE(UIHelper::svgWithRootFill(writeFile("fill.svg", " " + svg), "#C44"), " " + expected);
        // An empty colour returns the file text untouched.
        QCOMPARE(UIHelper::svgWithRootFill(writeFile("fill.svg", " " + svg), ""), " " + QString::fromUtf8(svg));
    }

    void pixmapFromSvg_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("own size") << QSize(-1, -1) << QSize(24, 12);
        // A side below 1 makes the picture's own 24 by 12 size be used, ignoring the other side.
        QTest::newRow("one side below 1") << QSize(40, 0) << QSize(24, 12);
        QTest::newRow("given size") << QSize(48, 24) << QSize(48, 24);
    }
    void pixmapFromSvg()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        const QPixmap pixmap = UIHelper::PixmapFromSvg(writeFile("wide.svg", kWideSvg), "#C44", size);
        QCOMPARE(pixmap.size(), expected);
        QCOMPARE(pixmap.toImage().pixelColor(expected.width() / 2, expected.height() / 2), QColor("#C44"));
        const QIcon icon = UIHelper::IconFromSvg(writeFile("wide.svg", kWideSvg), "", size);
        // The icon holds a single pixmap at the resolved size.
        QCOMPARE(icon.availableSizes(), QList<QSize>{expected});
        // An empty colour keeps the file's black fill.
        QCOMPARE(icon.pixmap(expected).toImage().pixelColor(1, 1), QColor(Qt::black));
    }

    void paletteHelpers()
    {
        QWidget widget;
        UIHelper::ChangeBackground(&widget, QColor("#123456"));
        QVERIFY(widget.autoFillBackground());
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(widget.palette().color(group, QPalette::Window), QColor("#123456"));
        QFrame frame;
        UIHelper::ChangeBorders(&frame, 3, Qt::red);
        QCOMPARE(frame.frameShape(), QFrame::Box);
        QCOMPARE(frame.frameShadow(), QFrame::Plain);
        QCOMPARE(frame.lineWidth(), 3);
        // The Disabled group is checked to show the colour is applied beyond the active group.
        QCOMPARE(frame.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::red));
    }

    void linkButtonOpensItsUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<QString>("shownTip");
        QTest::newRow("text and tip") << "Manual" << "Open the manual" << "Manual" << "Open the manual";
        // With empty text and tooltip both fall back to the URL.
        QTest::newRow("url stands in") << "" << "" << "https://example.org/a" << "https://example.org/a";
    }
    void linkButtonOpensItsUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, shownText);
        QFETCH(QString, shownTip);
        RecordingLauncher launcher;
        Platform::setLauncher(&launcher);
        std::unique_ptr<QPushButton> button(
            UIHelper::GenerateLinkButton("https://example.org/a", text, toolTip, "linkButton"));
        QCOMPARE(button->text(), shownText);
        QCOMPARE(button->toolTip(), shownTip);
        QCOMPARE(button->objectName(), QString("linkButton"));
        button->click();
        // The launcher is a local object, so it is removed before the slot ends and later code
        // cannot reach it.
        Platform::setLauncher(nullptr);
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl("https://example.org/a")});
    }

    void timeEditFormat_data()
    {
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<bool>("showMs");
        QTest::addColumn<QString>("format");
        // Hours appear only above one hour: 5400000 ms uses "hh", while exactly 3600000 ms keeps
        // "mm:ss".
        QTest::newRow("an hour and a half with ms") << 5400000 << true << "hh:mm:ss.zzz";
        QTest::newRow("ten minutes") << 600000 << false << "mm:ss";
        QTest::newRow("exactly one hour") << 3600000 << false << "mm:ss";
        QTest::newRow("zero") << 0 << false << "ss";
        // Showing milliseconds appends ".zzz" to whatever fields the maximum needs.
        QTest::newRow("zero with ms") << 0 << true << "ss.zzz";
    }
    void timeEditFormat()
    {
        QFETCH(int, maxMs);
        QFETCH(bool, showMs);
        QFETCH(QString, format);
        TimeEdit edit;
        // The constructor turns wrapping on.
        QVERIFY(edit.wrapping());
        edit.setMaxMsAndAutoFormat(maxMs, showMs);
        QCOMPARE(edit.displayFormat(), format);
        // With a maximum of 0 the editor's own rule for an empty time range leaves the whole day.
        QCOMPARE(edit.maximumTime(), maxMs > 0 ? QTime::fromMSecsSinceStartOfDay(maxMs) : QTime(23, 59, 59, 999));
        TimeEdit byTime;
        // The QTime variant must pick the same format as the millisecond one.
        byTime.setMaxTimeAndAutoFormat(QTime::fromMSecsSinceStartOfDay(maxMs), showMs);
        QCOMPARE(byTime.displayFormat(), format);
    }

    void timeEditStep_data()
    {
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QTime>("expected");
        // Even with wrapping on, steps clamp at both ends: 500 ms minus one second gives 0, not a
        // wrap.
        QTest::newRow("below zero clamps to zero")
            << 600000 << QTime(0, 0, 0, 500) << int(QDateTimeEdit::SecondSection) << -1 << QTime(0, 0, 0, 0);
        // 0:09:59 plus one minute would be 0:10:59, past the 600000 ms maximum, so it stops at
        // 0:10:00.
        QTest::newRow("past the maximum stops at it")
            << 600000 << QTime(0, 9, 59) << int(QDateTimeEdit::MinuteSection) << 1 << QTime(0, 10, 0);
        // Three steps in the millisecond section add 300 ms, a tenth of a second each.
        QTest::newRow("a tenth of a second per millisecond step")
            << 600000 << QTime(0, 0, 1) << int(QDateTimeEdit::MSecSection) << 3 << QTime(0, 0, 1, 300);
        QTest::newRow("an hour per hour step")
            << 7200000 << QTime(0, 30) << int(QDateTimeEdit::HourSection) << 1 << QTime(1, 30);
        QTest::newRow("down to exactly zero") << 600000 << QTime(0, 1) << int(QDateTimeEdit::MinuteSection) << -1
                                              << QTime(0, 0);
    }
    void timeEditStep()
    {
        QFETCH(int, maxMs);
        QFETCH(QTime, start);
        QFETCH(int, section);
        QFETCH(int, steps);
        QFETCH(QTime, expected);
        TimeEdit edit;
        edit.setMaxMsAndAutoFormat(maxMs, true);
        edit.setTime(start);
        // Confirms the start time is accepted before stepping.
        QCOMPARE(edit.time(), start);
        edit.setCurrentSection(QDateTimeEdit::Section(section));
        edit.stepBy(steps);
        QCOMPARE(edit.time(), expected);
    }

    void iconWidgetFitsAndDims_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("alpha");
        QTest::newRow("enabled, drawn live") << true << 255;
        QTest::newRow("disabled, half opacity") << false << 128;
    }
    void iconWidgetFitsAndDims()
    {
        QFETCH(bool, enabled);
        QFETCH(int, alpha);
        QWidget host;
        // Fit into 48 by 48 with the aspect kept, the 24 by 12 picture becomes 48 by 24.
        auto *icon = new IconWidget(writeFile("wide.svg", kWideSvg), "", QSize(48, 48), "", &host);
        QCOMPARE(icon->size(), QSize(48, 48));
        QVERIFY(!icon->isAnimated());
        icon->setEnabled(enabled);
        // A static picture is not animated, so the rendered frame is the whole check.
        const QImage image = krtest::renderWidget(icon);
        // 48 x 24 at y 12: the full width, rows 12 to 35.
        QCOMPARE(paintedRows(image), qMakePair(12, 35));
        for (const QPoint &p : {QPoint(0, 12), QPoint(24, 24), QPoint(47, 35)})
            QVERIFY2(qAbs(image.pixelColor(p).alpha() - alpha) <= 1, qPrintable(QString::number(image.pixelColor(p).alpha())));
    }

    void iconWidgetRecoloursAndLoadsImages()
    {
        QWidget host;
        // The picture's "#000" is replaced by "#4AE", so a painted point shows that colour.
        auto *svg = new IconWidget(writeFile("wide.svg", kWideSvg), "#4AE", QSize(24, 12), "#000", &host);
        QCOMPARE(krtest::renderWidget(svg).pixelColor(5, 5), QColor("#4AE"));
        auto *png = new IconWidget(":/icons/balloon.png", "", QSize(96, 144), "", &host);
        const QImage image = krtest::renderWidget(png);
        // The centre is opaque while the corner stays transparent, so the image was loaded and
        // drawn.
        QVERIFY(image.pixelColor(48, 48).alpha() == 255);
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        auto *missing = new IconWidget(m_dir.filePath("none.png"), "", QSize(10, 10), "", &host);
        // A missing file paints nothing.
        QCOMPARE(krtest::renderWidget(missing).pixelColor(5, 5).alpha(), 0);
    }

    void iconWidgetAnimates_data()
    {
        QTest::addColumn<bool>("animate");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<bool>("repaints");
        // Repaints happen only while animating in the active state: enabled normally, or disabled
        // once inverted behaviour is on.
        QTest::newRow("enabled") << true << true << false << true;
        QTest::newRow("animation off") << false << true << false << false;
        QTest::newRow("disabled") << true << false << false << false;
        QTest::newRow("disabled, inverted") << true << false << true << true;
        QTest::newRow("enabled, inverted") << true << true << true << false;
    }
    void iconWidgetAnimates()
    {
        QFETCH(bool, animate);
        QFETCH(bool, enabled);
        QFETCH(bool, inverted);
        QFETCH(bool, repaints);
        const QString path = writeFile(
            "spin.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
                        "<rect x=\"4\" y=\"14\" width=\"24\" height=\"4\" fill=\"#4AE\"><animateTransform "
                        "attributeName=\"transform\" type=\"rotate\" from=\"0 16 16\" to=\"360 16 16\" dur=\"1s\" "
                        "repeatCount=\"indefinite\"/></rect></svg>");
        QWidget host;
        // "#4AE" in the file is replaced by "#C44".
        auto *icon = new IconWidget(path, "#C44", QSize(32, 32), "#4AE", &host);
        QVERIFY(icon->isAnimated());
        icon->animate(animate);
        icon->setEnabled(enabled);
        icon->setInvertedEnabledBehavior(inverted);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        int paints = 0;
        // Counts paint events on the icon without consuming them.
        struct Counter : QObject
        {
            int *count;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter;
        // Set before the filter is installed so no paint is counted through an unset pointer.
        counter.count = &paints;
        icon->installEventFilter(&counter);
        QTest::qWait(300);
        // More than two paints in 300 ms can only come from the animation driving repaints.
        QCOMPARE(paints > 2, repaints);
        // The recoloured picture: "#4AE" became the colour.
        if (enabled && !inverted && animate)
            QCOMPARE(krtest::renderWidget(icon).pixelColor(16, 16), QColor("#C44"));
    }

    void pushButtonHoverAndEnable()
    {
        NPushButton button("b");
        // The constructor gives every button a pointing hand cursor.
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy hover(&button, &NPushButton::mouseHover), left(&button, &NPushButton::mouseLeft),
            hoverChanged(&button, &NPushButton::mouseHoverChanged);
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        QCOMPARE(hover.count(), 1);
        QCOMPARE(hoverChanged.takeFirst().at(0).toBool(), true);

        // A disabled button reports nothing and keeps its flag.
        QSignalSpy disabled(&button, &NPushButton::disabled), enabled(&button, &NPushButton::enabled),
            stateChanged(&button, &NPushButton::enabledStateChanged);
        button.disable();
        // A second disable changes nothing, so each signal fires once.
        button.disable();
        QCOMPARE(disabled.count(), 1);
        QCOMPARE(stateChanged.count(), 1);
        QCoreApplication::sendEvent(&button, &leave);
        // While disabled, Leave is ignored and the hovered flag stays set.
        QVERIFY(button.isHovered());
        QCOMPARE(left.count(), 0);

        button.setEnabledState(true);
        // Enabling twice emits enabled and enabledStateChanged once, with true as the argument.
        button.setEnabledState(true);
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(stateChanged.count(), 2);
        QCOMPARE(stateChanged.at(1).at(0).toBool(), true);
        QCoreApplication::sendEvent(&button, &leave);
        QVERIFY(!button.isHovered());
        QCOMPARE(left.count(), 1);
        // Once enabled, Leave clears the flag and reports false through mouseHoverChanged.
        QCOMPARE(hoverChanged.takeFirst().at(0).toBool(), false);
    }

    void pushButtonDoubleClickAndVisibility()
    {
        QWidget host;
        auto *button = new NPushButton(QIcon(), "b", "named", &host);
        QCOMPARE(button->objectName(), QString("named"));
        QSignalSpy clicked(button, &QPushButton::clicked), doubled(button, &NPushButton::doubleClicked),
            visible(button, &NPushButton::onVisibleChanged), shown(button, &NPushButton::onShown),
            hidden(button, &NPushButton::onHidden);
        host.show();
        // Showing the host shows the button and emits onShown once.
        QCOMPARE(shown.count(), 1);
        // Press, release, then the second press arrives as a double click.
        const QPoint centre = button->rect().center();
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        QMouseEvent dclick(QEvent::MouseButtonDblClick, centre, button->mapToGlobal(centre), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &dclick);
        // The double click does not leave the button pressed.
        QVERIFY(!button->isDown());
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
        QCOMPARE(doubled.count(), 1);
        // The release after the double click does not count as a second click.
        QCOMPARE(clicked.count(), 1);
        button->hide();
        QCOMPARE(hidden.count(), 1);
        // onVisibleChanged fired twice: true on show, false on hide.
        QCOMPARE(visible.count(), 2);
        QCOMPARE(visible.at(0).at(0).toBool(), true);
        QCOMPARE(visible.at(1).at(0).toBool(), false);
    }

    void smartButtonFollowsItsState()
    {
        std::unique_ptr<NPushButton> button(UIHelper::GenerateSmartSvgButton(":/icons/close.svg", QSize(16, 16),
                                                                             QSize(24, 24)));
        // The second size is the button's own size; the first is the icon's.
        QCOMPARE(button->size(), QSize(24, 24));
        QVERIFY(!button->icon().isNull());
        button->disable();
        // Disabling swaps the icon for its state but never leaves it empty.
        QVERIFY(!button->icon().isNull());
    }

    void cursorHelperTracksWidgets()
    {
        auto *widget = new QWidget;
        const int before = CursorHelper::widgets().size();
        CursorHelper::setCursor(widget, Qt::CrossCursor);
        // Setting a cursor again updates the entry instead of adding a second one.
        CursorHelper::setCursor(widget, Qt::IBeamCursor);
        QCOMPARE(CursorHelper::widgets().size(), before + 1);
        QCOMPARE(CursorHelper::widgets().value(widget), Qt::IBeamCursor);
        QCOMPARE(widget->cursor().shape(), Qt::IBeamCursor);

        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        // An installed pixmap takes effect only once custom cursors are enabled.
        CursorHelper::InstallCursor(Qt::IBeamCursor, pixmap, 1, 2);
        QCOMPARE(widget->cursor().shape(), Qt::IBeamCursor);
        CursorHelper::setIsCustomCursorEnabled(true);
        QCOMPARE(widget->cursor().shape(), Qt::BitmapCursor);
        // The hot spot given to InstallCursor is kept.
        QCOMPARE(widget->cursor().hotSpot(), QPoint(1, 2));
        // Turning custom cursors off restores the plain shape, and leaves the flag off for later
        // code.
        CursorHelper::setIsCustomCursorEnabled(false);
        QCOMPARE(widget->cursor().shape(), Qt::IBeamCursor);

        delete widget;
        // Deleting the widget removes its entry.
        QCOMPARE(CursorHelper::widgets().size(), before);
        CursorHelper::reassign();
        // A null widget must be ignored and add no entry.
        CursorHelper::setCursor(nullptr, Qt::ArrowCursor);
        QCOMPARE(CursorHelper::widgets().size(), before);
    }
};

KR_TEST_MAIN(TestUIHelper)
#include "tst_uihelper.moc"
