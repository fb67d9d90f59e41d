#pragma once
// Support for interface tests (linked into the tests of kit, app, live,
// browser, analysis and extras, which run on one offscreen 1920 x 1080 screen).

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace krtest {

// Installs the program's look as start-up does: the Roboto Condensed fonts as
// the application font, the kit and product style files, the "light" and
// "dark" themes and the accent "#C44". Selects no theme. Call it once the
// QApplication exists (initTestCase), before anything asks for StyleHelper;
// later calls do nothing.
void installLook();

// The folder screenshots go to: <build>/screenshots.
QString screenshotDir();

// Grabs the widget in the "light" and then the "dark" theme into
// <build>/screenshots/<name>-light.png and <name>-dark.png (installLook() must
// have run). The widget is drawn over the theme's background ("--n-bg");
// visible popup windows (open menus, open lists of combo boxes, tool tips)
// that overlap it are drawn over it where they stand on the screen. A menu or
// list can also be passed itself to be grabbed as its own window. The theme
// selected before the call is selected again afterwards. Returns whether both
// files were written. `inTheme`, when given, is called in each theme once
// the theme's change has reached every widget, right before the grab: a
// change of theme closes tool tips, which it may show again.
bool saveScreenshots(QWidget *widget, const QString &name, const std::function<void()> &inTheme = {});

// What the widget paints itself (and its children), over transparency: no
// window background is added, unlike QWidget::grab().
QImage renderWidget(QWidget *widget);

// The colour of the most opaque pixel: the ink an icon or a picture is drawn with.
QColor inkOf(const QImage &image);
// The same for an icon at 24 x 24.
QColor inkOf(const QIcon &icon);

// Gallery parts: a caption in the look's grey, and widgets lined up in a row
// or column with 8-pixel gaps and the free room after the last one.
QLabel *caption(const QString &text);
QWidget *lineUp(const QList<QWidget *> &widgets, Qt::Orientation orientation);

} // namespace krtest
