/*
 * Checks ImageHolder, ImageHolderViewer, NamedImageCache, MultiStateImageWidget and
 * ContextableWidget as Qt Test slots, with the shared look installed once by initTestCase. Holders
 * are fed images and watched with QSignalSpy. Viewers are sized to 200 x 100 and rendered off
 * screen through krtest::renderWidget, and the rectangles they report through redrawn() are
 * compared with the geometry of a fitted, aligned image. The cache tests compare pixmap cache keys
 * to tell a stored copy from a freshly made one. The widget tests inspect the child widget that
 * each state puts in place.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "extras/images/ContextableWidget.h"
#include "extras/images/ImageHolder.h"
#include "extras/images/ImageHolderViewer.h"
#include "extras/images/MultiStateImageWidget.h"
#include "extras/images/NamedImageCache.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The image rectangles a viewer reports through redrawn().
struct RedrawLog
{
    QList<QRect> rects;
    explicit RedrawLog(ImageHolderViewer *viewer)
    {
        // The viewer is the connection's context object, so the lambda is disconnected when the
        // viewer is destroyed. Each redrawn() call appends one rectangle, which lets the tests
        // count repaints as well as check where the image went.
        QObject::connect(viewer, &ImageHolderViewer::redrawn, viewer,
                         [this](QPainter *, int x, int y, int w, int h) { rects.append(QRect(x, y, w, h)); });
    }
};

// Returns an ARGB32 image with every pixel set to color, so any pixel inside the drawn area can be
// compared with that one colour.
QImage filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Counts calls of the onContextChanged() hook and keeps the context that getContext() returned
// during the latest call.
class CountingContextWidget : public ContextableWidget
{
public:
    int calls = 0;
    QObject *seen = nullptr;

protected:
    void onContextChanged() override
    {
        ++calls;
        seen = getContext();
    }
};

// Three rounds of processEvents let posted events, and the work those events post in turn, run
// before a test takes its counts.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestImageHolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // The holder starts with a grey 3 x 2 image and reports that size.
    void holderReportsOnlyChangedSides_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("widthSignals");
        QTest::addColumn<int>("heightSignals");
        // The start size is already 3 x 2, so nothing differs and only imageChanged fires.
        QTest::newRow("same size") << QSize(3, 2) << 0 << 0;
        QTest::newRow("wider") << QSize(5, 2) << 1 << 0;
        QTest::newRow("taller") << QSize(3, 7) << 0 << 1;
        QTest::newRow("both") << QSize(10, 10) << 1 << 1;
    }
    void holderReportsOnlyChangedSides()
    {
        QFETCH(QSize, size);
        QFETCH(int, widthSignals);
        QFETCH(int, heightSignals);
        ImageHolder holder;
        QCOMPARE(QSize(holder.getWidth(), holder.getHeight()), QSize(3, 2));
        QCOMPARE(holder.getImage().size(), QSize(3, 2));
        QSignalSpy image(&holder, &ImageHolder::imageChanged);
        QSignalSpy width(&holder, &ImageHolder::widthChanged);
        QSignalSpy height(&holder, &ImageHolder::heightChanged);
        // imageChanged is expected once per setImage call even when the size stays the same.
        // widthChanged and heightChanged each fire only when their own side differs from the
        // previous image.
        holder.setImage(filled(size.width(), size.height(), Qt::red));
        QCOMPARE(image.count(), 1);
        QCOMPARE(width.count(), widthSignals);
        QCOMPARE(height.count(), heightSignals);
        QCOMPARE(QSize(holder.getWidth(), holder.getHeight()), size);
    }

    void holderKeepsItsOwnCopy()
    {
        ImageHolder holder;
        QSignalSpy width(&holder, &ImageHolder::widthChanged);
        // A filled empty image comes out 10 x 10, so the width goes from 3 to 10 and emits the
        // first widthChanged.
        holder.setEmptyImage(Qt::red);
        QCOMPARE(QSize(holder.getWidth(), holder.getHeight()), QSize(10, 10));
        QCOMPARE(holder.getImage().pixelColor(9, 9), QColor(Qt::red));
        QCOMPARE(width.count(), 1);

        // An image over the producer's own buffer: later writes stay with the producer.
        QList<uchar> buffer(4 * 4 * 4, 0xFF);
        // The QImage wraps the buffer without owning it, and 0xFF in every byte reads as opaque
        // white in ARGB32. The width goes from 10 to 4, which is the second widthChanged.
        holder.setImage(QImage(buffer.data(), 4, 4, QImage::Format_ARGB32));
        std::fill(buffer.begin(), buffer.end(), 0);
        // The pixel is still white after the buffer was zeroed, so the holder keeps pixel data of
        // its own rather than pointing into the caller's buffer.
        QCOMPARE(holder.getImage().pixelColor(1, 1), QColor(Qt::white));

        // The reported size can be set apart from the image.
        holder.setWidth(50);
        // Setting the same width again emits nothing, so the count stays at three: 10, then 4,
        // then 50.
        holder.setWidth(50);
        QCOMPARE(width.count(), 3);
        QCOMPARE(holder.getImage().width(), 4);

        QPixmap pixmap(6, 5);
        pixmap.fill(Qt::blue);
        // A pixmap is taken as an image: its height of 5 becomes the reported height, and its blue
        // pixels can be read through getImage().
        holder.setPixmap(pixmap);
        QCOMPARE(holder.getHeight(), 5);
        QCOMPARE(holder.getImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    void viewerFitsAndAligns_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRect>("drawn");
        // The 200 x 100 viewer fits a square by its height, so 400 shrinks to 100. That leaves 100
        // spare columns, split 50 and 50 when centred and all on the left for AlignRight.
        QTest::newRow("square, centred") << QSize(400, 400) << int(Qt::AlignCenter) << QRect(50, 0, 100, 100);
        QTest::newRow("square, right") << QSize(400, 400) << int(Qt::AlignRight) << QRect(100, 0, 100, 100);
        QTest::newRow("square, left") << QSize(400, 400) << int(Qt::AlignLeft) << QRect(0, 0, 100, 100);
        // A 4:1 image is fitted by its width: a scale of 200 / 400 = 0.5 gives 200 x 50. The 50
        // spare rows split 25 above and 25 below, or all above for AlignBottom.
        QTest::newRow("wide, centred") << QSize(400, 100) << int(Qt::AlignCenter) << QRect(0, 25, 200, 50);
        QTest::newRow("wide, bottom") << QSize(400, 100) << int(Qt::AlignBottom) << QRect(0, 50, 200, 50);
        QTest::newRow("wide, top") << QSize(400, 100) << int(Qt::AlignTop | Qt::AlignHCenter) << QRect(0, 0, 200, 50);
        // Fitting also scales up: 20 x 10 has the viewer's 2:1 ratio and grows to fill all of 200
        // x 100.
        QTest::newRow("small image grows") << QSize(20, 10) << int(Qt::AlignCenter) << QRect(0, 0, 200, 100);
        // Scaling 399 x 400 to a height of 100 gives a width of 99.75, drawn as 99. The 101 spare
        // columns put x at 50, leaving one more column on the right.
        QTest::newRow("odd margin") << QSize(399, 400) << int(Qt::AlignCenter) << QRect(50, 0, 99, 100);
    }
    void viewerFitsAndAligns()
    {
        QFETCH(QSize, image);
        QFETCH(int, alignment);
        QFETCH(QRect, drawn);
        ImageHolder holder;
        holder.setImage(filled(image.width(), image.height(), Qt::darkGreen));
        ImageHolderViewer viewer;
        viewer.resize(200, 100);
        viewer.setImageHolder(&holder);
        viewer.setImageAlignment(Qt::Alignment(alignment));
        RedrawLog log(&viewer);
        // Rendering runs a paint, which is what emits redrawn(). The log was connected just
        // before, so only this paint is recorded.
        const QImage shot = krtest::renderWidget(&viewer);
        QCOMPARE(log.rects, QList<QRect>{drawn});
        QCOMPARE(shot.pixelColor(drawn.topLeft()), QColor(Qt::darkGreen));
        QCOMPARE(shot.pixelColor(drawn.bottomRight()), QColor(Qt::darkGreen));
        // The render stays transparent outside the drawn rectangle. Where a margin exists, the
        // test checks the pixel just left of the rectangle and the one just below it.
        if (drawn.left() > 0)
            QCOMPARE(shot.pixelColor(drawn.left() - 1, drawn.top()).alpha(), 0);
        if (drawn.bottom() < 99)
            QCOMPARE(shot.pixelColor(drawn.left(), drawn.bottom() + 1).alpha(), 0);
    }

    void viewerWithoutAnImage()
    {
        ImageHolderViewer viewer;
        viewer.resize(200, 100);
        RedrawLog log(&viewer);
        // No holder: a black 320 x 240 picture, fitted by its height.
        QImage shot = krtest::renderWidget(&viewer);
        // With no holder the viewer draws its own 320 x 240 picture. Scaled to a height of 100 it
        // is 133 wide (100 × 320 / 240 = 133.3), so it is centred at x = (200 − 133) / 2 = 33.
        QCOMPARE(log.rects, QList<QRect>{QRect(33, 0, 133, 100)});
        QCOMPARE(shot.pixelColor(100, 50), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(10, 50).alpha(), 0);

        // A holder with a null image: nothing at all.
        ImageHolder holder;
        // A holder whose image is null draws nothing and emits no redrawn(), unlike the case with
        // no holder at all.
        holder.setImage(QImage());
        viewer.setImageHolder(&holder);
        log.rects.clear();
        shot = krtest::renderWidget(&viewer);
        QVERIFY(log.rects.isEmpty());
        QCOMPARE(shot.pixelColor(100, 50).alpha(), 0);

        // A holder that goes away leaves the viewer as if it had none.
        auto *shortLived = new ImageHolder;
        viewer.setImageHolder(shortLived);
        // Deleting the holder clears the viewer's pointer. Painting then falls back to the
        // no-holder picture, which gives one redrawn() again.
        delete shortLived;
        QCOMPARE(viewer.getImageHolder(), nullptr);
        log.rects.clear();
        krtest::renderWidget(&viewer);
        QCOMPARE(log.rects.size(), 1);
    }

    void viewerRepaintsOnHolderChangesWhileShownAndViewing()
    {
        ImageHolder holder;
        holder.setEmptyImage(Qt::red);
        ImageHolderViewer viewer;
        viewer.resize(200, 100);
        RedrawLog log(&viewer);
        QSignalSpy holderChanged(&viewer, &ImageHolderViewer::imageHolderChanged);
        // Assigning a holder emits imageHolderChanged once.
        viewer.setImageHolder(&holder);
        QCOMPARE(holderChanged.count(), 1);
        // The viewer is shown and exposed before the holder changes, and the log is cleared once
        // the first paints have settled, so only the repaints that follow are counted.
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        settle();
        log.rects.clear();

        holder.setEmptyImage(Qt::blue);
        // A new image in the holder leads to exactly one repaint. That repaint may only come after
        // the event loop has run, hence QTRY_COMPARE.
        QTRY_COMPARE(log.rects.size(), 1);

        // Not viewing: the next reconnection drops the holder's updates.
        viewer.setIsViewing(false);
        holder.setEmptyImage(Qt::green);
        // Turning viewing off keeps the current connection, so the green image still repaints.
        QTRY_COMPARE(log.rects.size(), 2);
        // Reconnecting while not viewing leaves the holder's changes unheard, as the yellow image
        // then shows.
        viewer.reconnectToImageHolder();
        settle();
        const int before = int(log.rects.size());
        holder.setEmptyImage(Qt::yellow);
        settle();
        QCOMPARE(log.rects.size(), before);

        // Hidden and shown again: viewing once more, it reconnects and repaints.
        viewer.setIsViewing(true);
        viewer.hide();
        // Showing the widget again while viewing reconnects it to the holder, so the cyan image
        // repaints once.
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        settle();
        log.rects.clear();
        holder.setEmptyImage(Qt::cyan);
        QTRY_COMPARE(log.rects.size(), 1);
        // With false, the reconnection drops the holder's updates even though viewing is on, so
        // magenta causes no repaint.
        viewer.reconnectToImageHolder(false);
        holder.setEmptyImage(Qt::magenta);
        settle();
        QCOMPARE(log.rects.size(), 1);
    }

    void cacheServesOriginalsAndStoredCopies()
    {
        NamedImageCache cache;
        // A name that was never stored yields an entry of size (-1, -1). The same not-found mark
        // comes back for empty originals and from NamedImageCache::get.
        QCOMPARE(cache.getImageAndPixmap("missing", QSize(10, 10)).size, QSize(-1, -1));

        QImage original = filled(400, 200, Qt::darkBlue);
        cache.setOriginalImage("wave", original);
        // A request with a zero side returns the original itself at 400 x 200, not a scaled copy.
        const QImageQPixmap stored = cache.getImageAndPixmap("wave", QSize(0, 50));
        QCOMPARE(stored.size, QSize(400, 200));
        QCOMPARE(stored.image, original);

        // In the original's aspect ratio: made once, then served as stored.
        const QImageQPixmap half = cache.getImageAndPixmap("wave", QSize(200, 100));
        QCOMPARE(half.size, QSize(200, 100));
        QCOMPARE(half.pixmap.size(), QSize(200, 100));
        QCOMPARE(half.image.pixelColor(100, 50), QColor(Qt::darkBlue));
        // The equal cache key shows that the second request was served the stored pixmap rather
        // than scaled again. getPixmap finds the same pixmap.
        QCOMPARE(cache.getImageAndPixmap("wave", QSize(200, 100)).pixmap.cacheKey(), half.pixmap.cacheKey());
        QCOMPARE(cache.getPixmap("wave", QSize(200, 100)).cacheKey(), half.pixmap.cacheKey());

        // In another ratio the copy comes out smaller than asked; asked again, it is found.
        const QImageQPixmap square = cache.getImageAndPixmap("wave", QSize(100, 100));
        // Fitted into 100 x 100 with the 2:1 ratio kept, the copy is 100 x 50. Later requests find
        // it by the size that was asked for, and getImage finds it by its real size.
        QCOMPARE(square.size, QSize(100, 50));
        QCOMPARE(cache.getImageAndPixmap("wave", QSize(100, 100)).pixmap.cacheKey(), square.pixmap.cacheKey());
        QCOMPARE(cache.getImage("wave", QSize(100, 50)).size(), QSize(100, 50));

        // A new original drops the copies.
        cache.setOriginalImage("wave", original);
        // Storing an original under the same name, even the same image, discards the scaled
        // copies. The next request therefore makes a new pixmap with a new cache key.
        QVERIFY(cache.getImageAndPixmap("wave", QSize(200, 100)).pixmap.cacheKey() != half.pixmap.cacheKey());

        // An empty original leaves the name without pictures.
        QPixmap empty;
        cache.setOriginalPixmap("wave", empty);
        // Once an empty pixmap is stored as the original, requests give a null pixmap and the
        // not-found size.
        QVERIFY(cache.getImageAndPixmap("wave", QSize(0, 0)).pixmap.isNull());
        QCOMPARE(cache.getImageAndPixmap("wave", QSize(0, 0)).size, QSize(-1, -1));

        QPixmap pixmap(30, 20);
        pixmap.fill(Qt::red);
        cache.setOriginalPixmap("dot", pixmap);
        // An invalid requested size returns the original image.
        QCOMPARE(cache.getImage("dot", QSize()).pixelColor(0, 0), QColor(Qt::red));

        QList<QImageQPixmap> list = {stored, half};
        // NamedImageCache::get looks in the given list for an entry of exactly that size. 1 x 1
        // matches neither 400 x 200 nor 200 x 100.
        QCOMPARE(NamedImageCache::get(list, QSize(200, 100)).pixmap.cacheKey(), half.pixmap.cacheKey());
        QCOMPARE(NamedImageCache::get(list, QSize(1, 1)).size, QSize(-1, -1));
    }

    void multiStateWidgetShowsTheChosenState()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svg = dir.filePath("close.SVG");
        // The upper-case extension checks that the file is still taken as SVG, which produces the
        // button checked below.
        QVERIFY(QFile::copy(":/icons/close.svg", svg));
        const QString png = dir.filePath("wide.png");
        QVERIFY(filled(40, 20, Qt::darkRed).save(png));

        // The two numbers fix the widget's size: minimum and maximum are both 30 x 30.
        MultiStateImageWidget widget(30, 30);
        QCOMPARE(widget.minimumSize(), QSize(30, 30));
        QCOMPARE(widget.maximumSize(), QSize(30, 30));
        QSignalSpy changed(&widget, &MultiStateImageWidget::stateChanged);
        widget.addState("closed", svg);
        widget.addState("picture", png);
        widget.addState("broken", dir.filePath("missing.png"));

        // A state name that was never added is ignored: no stateChanged is emitted and no content
        // widget is made.
        widget.setState("unknown");
        QCOMPARE(changed.count(), 0);
        QCOMPARE(widget.contentWidget(), nullptr);

        widget.setState("closed");
        // An SVG state is shown as a flat QPushButton that carries the icon.
        auto *button = qobject_cast<QPushButton *>(widget.contentWidget());
        QVERIFY(button);
        QVERIFY(button->isFlat());
        QVERIFY(!button->icon().isNull());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(widget.getCurrentState(), QString("closed"));
        // Choosing the current state again emits nothing.
        widget.setState("closed");
        QCOMPARE(changed.count(), 1);

        QPointer<QWidget> previous = widget.contentWidget();
        widget.setState("picture");
        // Switching states deletes the previous content widget, which the QPointer then reports as
        // null.
        QVERIFY(!previous);
        auto *label = qobject_cast<QLabel *>(widget.contentWidget());
        QVERIFY(label);
        // The 40 x 20 PNG is scaled into the 30 x 30 box with its ratio kept, giving 30 x 15.
        QCOMPARE(label->pixmap().size(), QSize(30, 15));
        QCOMPARE(changed.last().at(0).toString(), QString("picture"));

        widget.setState("broken");
        label = qobject_cast<QLabel *>(widget.contentWidget());
        QVERIFY(label);
        // A file that cannot be read still gives a QLabel, but with a null pixmap.
        QVERIFY(label->pixmap().isNull());
    }

    void contextIsReportedEveryTime()
    {
        CountingContextWidget widget;
        QSignalSpy changed(&widget, &ContextableWidget::contextChanged);
        QObject context;
        widget.setContext(&context);
        // Setting the same context a second time still runs the hook and emits contextChanged, so
        // both counts reach two. The context can also be read as the "context" property.
        widget.setContext(&context);
        QCOMPARE(widget.calls, 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(widget.seen, &context);
        QCOMPARE(widget.property("context").value<QObject *>(), &context);
    }
};

KR_TEST_MAIN(TestImageHolders)
#include "tst_imageholders.moc"
