// The kit's widgets as the program shows them, saved in both themes for review.
#include "KrTest.h"
#include "KrUiTest.h"
#include "kit/IconWidget.h"
#include "kit/MenuButton.h"
#include "kit/NExpander.h"
#include "kit/NRectangle.h"
#include "kit/NScrollViewer.h"
#include "kit/StyleHelper.h"
#include "kit/TimeEdit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using krtest::caption;

QWidget *column(const QList<QWidget *> &widgets)
{
    return krtest::lineUp(widgets, Qt::Vertical);
}

// Builds a root with a study of three files and a closed archive, plus one loose top-level file.
// The study's second file is made current so that its row shows the selection colour that the
// gallery test samples.
QTreeWidget *recordsTree()
{
    auto *tree = new QTreeWidget;
    tree->setHeaderLabels({"Name", "Duration", "Size"});
    auto *root = new QTreeWidgetItem(tree, {"Records"});
    auto *study = new QTreeWidgetItem(root, {"Holter study, ward 3"});
    const QStringList files = {"2024.02.12-09.41.07.215.edf", "2024.02.12-10.15.30.123.edf",
                               "2024.02.13-08.02.51.004.edf"};
    const QStringList durations = {"00:30:12", "01:12:45", "23:58:10"};
    const QStringList sizes = {"3.5 MB", "8.4 MB", "165.2 MB"};
    // The three lists are read by the same index, so they must stay the same length; a shorter
    // durations or sizes list would be indexed past its end.
    for (int i = 0; i < files.size(); ++i)
        new QTreeWidgetItem(study, {files[i], durations[i], sizes[i]});
    auto *archive = new QTreeWidgetItem(root, {"Archive 2023"});
    new QTreeWidgetItem(archive, {"2023.11.30-14.20.00.000.edf", "00:05:00", "0.6 MB"});
    new QTreeWidgetItem(tree, {"MIT-BIH 100.edf", "00:30:05", "1.3 MB"});
    // The root and the study are expanded so that the current row is on screen; the archive stays
    // closed and shows only its row.
    tree->expandItem(root);
    tree->expandItem(study);
    tree->setCurrentItem(study->child(1));
    // Widens the name column to 260 pixels so the long file names are not elided in the
    // screenshot.
    tree->header()->resizeSection(0, 260);
    return tree;
}

// A panel larger than its viewer, so that both scroll bars show.
NScrollViewer *channelGrid()
{
    // Fourteen rows by eight columns of labels make a panel wider and taller than the viewer, so
    // both scroll bars appear. The gallery test checks this before it moves them.
    auto *viewer = new NScrollViewer(Qt::Vertical);
    viewer->setTransparentBackground(false);
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    for (int row = 0; row < 14; ++row)
        for (int col = 0; col < 8; ++col)
            layout->addWidget(new QLabel(QString("Ch %1 · %2 µV").arg(col + 1).arg((row + 1) * 37 % 500)), row, col);
    viewer->add(grid);
    // The fixed 150-pixel height keeps the fourteen rows taller than the viewer; without it the
    // viewer could grow and the vertical bar would vanish.
    viewer->setFixedHeight(150);
    return viewer;
}

NExpander *filterExpander(const QString &title, bool open)
{
    // Both colours are transparent; the header's background then comes from the theme variable
    // that the next line sets, with Qt::lightGray passed alongside it.
    auto *expander = new NExpander(title, Qt::transparent, Qt::transparent);
    StyleHelper::Instance()->setStyledBackground(expander->headerRectangle(), "--n-idle-bg", Qt::lightGray);
    auto *inner = new QWidget;
    auto *form = new QGridLayout(inner);
    form->addWidget(new QLabel("High-pass, Hz"), 0, 0);
    auto *hpf = new QDoubleSpinBox;
    hpf->setValue(0.5);
    form->addWidget(hpf, 0, 1);
    form->addWidget(new QLabel("Low-pass, Hz"), 1, 0);
    auto *lpf = new QDoubleSpinBox;
    // The maximum is raised before the value: QDoubleSpinBox defaults to a range of 0 to 99.99, so
    // setting 100 first would clamp it to 99.99.
    lpf->setMaximum(1000);
    lpf->setValue(100);
    form->addWidget(lpf, 1, 1);
    auto *notch = new QCheckBox("Notch 50 Hz");
    notch->setChecked(true);
    // The check box spans both columns of the third row, under the two labelled spin boxes.
    form->addWidget(notch, 2, 0, 1, 2);
    expander->setInnerWidget(inner);
    expander->setInnerContentMargins(8, 4, 8, 8);
    // Only a closed expander needs this call; the panels tests show a new expander starts
    // expanded.
    if (!open)
        expander->collapse();
    return expander;
}

// Maps a point given in the widget's own coordinates into the window and reads the screenshot
// there. This works only because each screenshot is the window at its own size, which the gallery
// test checks as 1280 by 800.
QColor pixelAt(const QImage &image, QWidget *window, QWidget *widget, QPoint offset)
{
    return image.pixelColor(widget->mapTo(window, offset));
}

} // namespace

class TestKitGallery : public QObject
{
    Q_OBJECT

    QString shot(const QString &name, const QString &theme)
    {
        // Builds the file path that the checks read back, for example
        // screenshotDir()/kit-gallery-dark.png for the name "kit-gallery" and the theme "dark".
        return krtest::screenshotDir() + "/" + name + "-" + theme + ".png";
    }

private slots:
    void initTestCase()
    {
        // As in the program, a theme is selected before any window is built.
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    // Lays out three columns of widgets, scrolls the channel grid, opens the combo box's list and
    // saves the window. It then checks pixels of the saved images in both themes.
    void gallery()
    {
        QMainWindow window;
        window.setWindowTitle("Widget kit");
        auto *central = new QWidget;
        auto *grid = new QGridLayout(central);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(12);

        // Buttons and simple fields.
        auto *normal = new QPushButton("Start search");
        auto *checked = new QPushButton("Recording");
        checked->setCheckable(true);
        checked->setChecked(true);
        auto *disabled = new QPushButton("Export");
        disabled->setEnabled(false);
        auto *link = new QPushButton("Open the manual");
        link->setObjectName("linkButton");
        auto *spin = new QSpinBox;
        // The range is set before the value; QSpinBox's default maximum is 99.
        spin->setRange(1, 10000);
        spin->setSuffix(" µV/mm");
        spin->setValue(50);
        auto *time = new TimeEdit;
        // 5400000 ms is 5400 s, or 90 minutes, so the time of 1:12:45.250 set below lies inside
        // the allowed span.
        time->setMaxMsAndAutoFormat(5400000, true);
        time->setTime(QTime(1, 12, 45, 250));
        auto *line = new QLineEdit("Ivanova A. P.");
        auto *checkOn = new QCheckBox("Record raw BDF alongside");
        checkOn->setChecked(true);
        auto *checkOff = new QCheckBox("Erase patient name after record");
        auto *checkDisabled = new QCheckBox("Blood pressure mode");
        checkDisabled->setEnabled(false);
        auto *icons = new QWidget;
        auto *iconRow = new QHBoxLayout(icons);
        iconRow->setContentsMargins(0, 0, 0, 0);
        // Each icon comes from its resource path, coloured with "#FFF" through the style helper,
        // on a flat 24-pixel button.
        for (const char *name : {"cog", "close", "close-circle"}) {
            auto *button = new QPushButton;
            button->setFlat(true);
            button->setIconSize(QSize(24, 24));
            StyleHelper::Instance()->setButtonIcon(button, QString(":/Images/%1.svg").arg(name), "#FFF");
            iconRow->addWidget(button);
        }
        iconRow->addWidget(new IconWidget(":/icons/balloon.png", "", QSize(24, 36)));
        auto *accentBox = new NRectangle(StyleHelper::ThemeColor("--n-accent"), 0, 28);
        accentBox->setBorderRadius(6);
        auto *accentText = new QLabel("  Accent #C44 on a rounded rectangle");
        // The text is set to white explicitly so that it reads on the accent fill rather than
        // taking the theme's text colour.
        accentText->setStyleSheet("color: #FFF;");
        accentBox->addWidget(accentText);
        // The first column spans both grid rows, and so do the other two, so that each column runs
        // the full height of the window.
        grid->addWidget(column({caption("Buttons"), normal, checked, disabled, link, caption("Fields"), spin, time, line,
                                caption("Check boxes"), checkOn, checkOff, checkDisabled, caption("Icons"), icons,
                                accentBox}),
                        0, 0, 2, 1);

        // Tabs, an open combo box, scroll bars and a tree.
        auto *tabs = new QTabWidget;
        auto *deviceTab = new QWidget;
        auto *deviceLayout = new QVBoxLayout(deviceTab);
        auto *combo = new QComboBox;
        combo->addItems({"Automontage, 1ch@1000Hz", "Chest leads, 3ch@500Hz", "Limb leads, 6ch@250Hz",
                         "Raw, 8ch@2000Hz"});
        // Index 1 is current in the closed box; later, row 2 is highlighted in the open list, so
        // the two are drawn differently.
        combo->setCurrentIndex(1);
        deviceLayout->addWidget(caption("Montage"));
        deviceLayout->addWidget(combo);
        deviceLayout->addWidget(caption("Channels"));
        NScrollViewer *channelViewer = channelGrid();
        // The inner scroll area is kept so that its bars can be checked and moved once the window
        // is shown.
        QScrollArea *channels = channelViewer->getScrollArea();
        deviceLayout->addWidget(channelViewer);
        tabs->addTab(deviceTab, "Device search");
        tabs->addTab(new QWidget, "Signals");
        tabs->addTab(new QWidget, "Montages");
        auto *tree = recordsTree();
        grid->addWidget(column({caption("Tabs, combo box and scroll bars"), tabs, caption("Records tree"), tree}), 0, 1,
                        2, 1);

        // Expanders and an empty scroll viewer.
        auto *viewer = new NScrollViewer(Qt::Vertical);
        viewer->setTransparentBackground(false);
        // The viewer gets no items, so its placeholder shows; the panels tests show the
        // placeholder is visible only while the viewer is empty.
        viewer->setPlaceholderText("No devices found.\nSwitch the belt on and start a search.", Qt::AlignCenter,
                                   Qt::AlignCenter, "graytext", 12);
        viewer->setMinimumHeight(180);
        // The border rule is appended to the existing sheet rather than replacing it, so the
        // background rules written by setTransparentBackground stay in force.
        viewer->getScrollArea()->setStyleSheet(viewer->getScrollArea()->styleSheet() +
                                               "QScrollArea { border: 1px solid #888; }");
        grid->addWidget(column({caption("Expanders"), filterExpander("Filters", true), filterExpander("Montage", false),
                                caption("Empty scroll viewer"), viewer}),
                        0, 2, 2, 1);
        // The stretches split the spare width 3 : 4 : 3, giving the tabs and tree column the most
        // room.
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 4);
        grid->setColumnStretch(2, 3);

        window.setCentralWidget(central);
        // This size must match the 1280 by 800 image size that the loop below checks.
        window.resize(1280, 800);
        window.show();
        // The scroll bars' visibility is only settled once the window is exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(channels->horizontalScrollBar()->isVisible() && channels->verticalScrollBar()->isVisible());
        // Moving both bars off zero puts shifted content in the screenshot, showing the bars'
        // handles away from their start.
        channels->horizontalScrollBar()->setValue(60);
        channels->verticalScrollBar()->setValue(40);
        // The list is opened before the screenshots so that it appears on top of the window in
        // both images.
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // QTRY_VERIFY waits, because the popup window may become visible only after events are
        // processed.
        QTRY_VERIFY(list->window()->isVisible());
        list->setCurrentIndex(list->model()->index(2, 0));

        // Saves the window once per theme; the loop then reads back one file per theme through
        // shot().
        QVERIFY(krtest::saveScreenshots(&window, "kit-gallery"));
        for (const QString theme : {"light", "dark"}) {
            const QImage image(shot("kit-gallery", theme));
            QCOMPARE(image.size(), QSize(1280, 800));
            const QColor accent("#C44");
            // A point 3 pixels in from the left edge, at mid-height, of the checked button must be
            // the accent colour in both themes.
            QCOMPARE(pixelAt(image, &window, checked, QPoint(3, checked->height() / 2)), accent);
            // The pixel at (4, 4) lies in the window's margin, so it shows the theme's window
            // background.
            QCOMPARE(image.pixelColor(4, 4), QColor(theme == "dark" ? "#222" : "#FFF"));
            // The open list is drawn over the window in the theme's colours.
            const QPoint listOrigin = list->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
            // Row 3 is the last item; the sample lies 2 pixels in from its right edge at
            // mid-height. That row is not the highlighted row 2, so it shows the plain list
            // background.
            const QRect last = list->visualRect(list->model()->index(3, 0)).translated(listOrigin);
            QCOMPARE(image.pixelColor(last.right() - 2, last.center().y()), QColor(theme == "dark" ? "#222" : "#FFF"));
            // The tree's selection in the accent colour.
            QCOMPARE(pixelAt(image, &window, tree->viewport(),
                             tree->visualItemRect(tree->currentItem()).topRight() + QPoint(-3, 3)),
                     accent);
        }
        // Closes the list before the window is destroyed at the end of the slot.
        combo->hidePopup();
    }

    void menuButton()
    {
        QMainWindow window;
        auto *host = new QWidget;
        auto *row = new QHBoxLayout(host);
        // The button is created with an empty icon; the next line gives it the cog icon coloured
        // through the style helper.
        auto *button = new MenuButton(QIcon(), "Channels");
        StyleHelper::Instance()->setButtonIcon(button, ":/Images/cog.svg", "#FFF");
        // The panels test shows this sets a style sheet that hides the drop-down arrow.
        button->hideMenuIndicator();
        row->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        window.setCentralWidget(host);
        window.resize(400, 300);

        auto *title = new QLabel("Visible channels");
        title->setObjectName("graytext");
        button->addWidgetToMenu(title);
        for (const QString channel : {"ECG", "X", "Y", "Z"}) {
            auto *box = new QCheckBox(channel);
            // All channels but "Z" start checked, so the screenshot shows both states.
            box->setChecked(channel != "Z");
            button->addWidgetToMenu(box);
        }
        auto *scaleRow = new QWidget;
        auto *scaleLayout = new QHBoxLayout(scaleRow);
        scaleLayout->addWidget(new QLabel("Scale"));
        auto *scale = new QSpinBox;
        scale->setRange(1, 10000);
        scale->setValue(10);
        scale->setSuffix(" µV/mm");
        scaleLayout->addWidget(scale);
        button->addWidgetToMenu(scaleRow);
        auto *speed = new QSlider(Qt::Horizontal);
        speed->setRange(10, 100);
        speed->setValue(25);
        button->addWidgetToMenu(speed);
        auto *close = new QPushButton("Close");
        close->setIcon(MenuButton::CloseIcon());
        button->addWidgetToMenu(close);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu *menu = button->menu();
        // Opens the menu by hand just below the button's left edge, instead of clicking the
        // button.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        QTRY_VERIFY(menu->isVisible());
        // Each addWidgetToMenu adds one action: the title, four check boxes, the scale row, the
        // slider and the close button give 1 + 4 + 1 + 1 + 1 = 8.
        QCOMPARE(menu->actions().size(), 8);

        // Only the menu is saved, so each image is the size of the menu, as the next check
        // expects.
        QVERIFY(krtest::saveScreenshots(menu, "kit-menubutton"));
        for (const QString theme : {"light", "dark"}) {
            const QImage image(shot("kit-menubutton", theme));
            QCOMPARE(image.size(), menu->size());
            // The top row of pixels is the menu's border colour, while 2 pixels down is its
            // background, in each theme.
            QCOMPARE(image.pixelColor(menu->width() / 2, 0), QColor(theme == "dark" ? "#555" : "#CCC"));
            QCOMPARE(image.pixelColor(menu->width() / 2, 2), QColor(theme == "dark" ? "#222" : "#FFF"));
        }
        menu->hide();
    }
};

KR_TEST_MAIN(TestKitGallery)
#include "tst_kitgallery.moc"
