/*
 * Implements the interface test helpers. installLook runs StyleHelper::InstallLook at most once
 * per process. saveScreenshots selects the light and then the dark theme, runs the caller's hook
 * after the pending events are handled, and saves what grabInTheme produces. grabInTheme renders
 * the widget over the theme background, then paints over it every visible popup or tool-tip window
 * that overlaps it. The other functions render a widget over transparency, find the most opaque
 * pixel of a picture, and build widgets for galleries.
 */
#include "KrUiTest.h"

#include "kit/StyleHelper.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtTest>

namespace krtest {

void installLook()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    StyleHelper::InstallLook();
}

QString screenshotDir()
{
    return QStringLiteral(KR_BINARY_DIR) + QStringLiteral("/screenshots");
}

static bool isPopup(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

static QPixmap grabInTheme(QWidget *widget)
{
    // Let style changes, layouts and deferred paints settle first.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QPixmap pixmap(widget->size());
    pixmap.fill(StyleHelper::ThemeColor(QStringLiteral("--n-bg"), Qt::white));
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);

    // Window geometries are global, so each popup is placed at its global position minus the
    // widget's global origin.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QRect area(origin, widget->size());
    QPainter painter(&pixmap);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Skips the widget and its own window, hidden windows, and every window that is neither a
        // popup nor a tool tip.
        if (window == widget || window == widget->window() || !window->isVisible() || !isPopup(window))
            continue;
        const QRect geometry = window->frameGeometry();
        if (geometry.intersects(area))
            painter.drawPixmap(geometry.topLeft() - origin, window->grab());
    }
    return pixmap;
}

bool saveScreenshots(QWidget *widget, const QString &name, const std::function<void()> &inTheme)
{
    if (!widget)
        return false;
    QDir().mkpath(screenshotDir());
    StyleHelper *style = StyleHelper::Instance();
    const QString previous = style->currentTheme();
    bool written = true;
    for (const char *theme : {"light", "dark"}) {
        style->selectTheme(theme);
        if (inTheme) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            inTheme();
        }
        const QString path = screenshotDir() + QLatin1Char('/') + name + QLatin1Char('-') + theme
                             + QStringLiteral(".png");
        // A failed save is only reported, and the other theme is still grabbed.
        if (!grabInTheme(widget).save(path)) {
            qWarning() << "screenshot not written:" << path;
            written = false;
        }
    }
    // When no theme was selected before the call, the last theme, "dark", stays selected.
    if (!previous.isEmpty() && previous != style->currentTheme())
        style->selectTheme(previous);
    return written;
}

QImage renderWidget(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor inkOf(const QImage &image)
{
    QColor best(0, 0, 0, 0);
    // The comparison is strict, so among equally opaque pixels the first in row order wins; a
    // fully transparent image gives transparent black.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    return best;
}

QColor inkOf(const QIcon &icon)
{
    return inkOf(icon.pixmap(24, 24).toImage());
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("graytext"));
    return label;
}

QWidget *lineUp(const QList<QWidget *> &widgets, Qt::Orientation orientation)
{
    auto *box = new QWidget;
    auto *layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The stretch after the last widget keeps the widgets packed at the start of the row or
    // column.
    layout->addStretch(1);
    return box;
}

} // namespace krtest
