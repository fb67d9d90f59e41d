// The record page: its empty form without a model, the offset box, the
// record and patient labels, the unit control, the export menu, the graph's
// scale controls beside the splitter, the release of a record, the views'
// headers, the toolbar and the header's texts at the main window's sizes, its
// popups inside the window, and pictures of the page with record 100, its
// recalculation popup and its export menu.

#include "AnalysisTestUtil.h"
#include "KrCutRecording.h"
#include "KrEdfBytes.h"
#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrOtherRecorder.h"
#include "KrLockHolder.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

#include "analysis/BaseDataSequenceWidget.h"
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/GraphicScaleSettingsWidget.h"
#include "analysis/OverallTable.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/RecordPageActions.h"
#include "analysis/RRStatTable.h"
#include "app/PostProcessingSettings.h"
#include "app/Segment.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "foundation/StagedFile.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "kit/properties/BasePropertyView.h"
#include "kit/properties/PropertyListControl.h"
#include "platform/Platform.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

using analysistest::RecordPageRig;

class TestRecordPage : public QObject
{
    Q_OBJECT

    // Private parts of the page the checks read.
    static QSpinBox *offsetBox(PageAmbrelViewRecord *p) { return p->m_rrOffsetBox; }
    static QLabel *infoLabel(PageAmbrelViewRecord *p) { return p->m_infoLabel; }
    static QLabel *patientLabel(PageAmbrelViewRecord *p) { return p->m_patientLabel; }
    static const QList<BaseDataSequenceWidget *> &views(PageAmbrelViewRecord *p) { return p->m_analysisViews; }

    // Checks the record's first segment in the records table, as a click does.
    static void checkFirstSegment(PageAmbrelViewRecord *page, const QString &record)
    {
        BaseItem *item = page->recordsTable()->findItem(record);
        QVERIFY(item);
        QVERIFY(item->childCount() > 0);
        emit page->recordsTable()->tree->itemClicked(item->child(0), 0);
        QCOMPARE(page->viewMode(), 1);
    }

    // The visible widgets of the layout and of the layouts inside it.
    static QList<QWidget *> visibleWidgets(QLayout *layout)
    {
        QList<QWidget *> found;
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() && item->widget()->isVisible())
                found << item->widget();
            else if (item->layout())
                found << visibleWidgets(item->layout());
        }
        return found;
    }

    // Scrolls every scroll area that holds the widget so that it shows.
    static void scrollTo(QWidget *widget)
    {
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(widget, 0, 0);
        }
    }

    // The widget's rectangle in the coordinates of an ancestor.
    static QRect rectIn(QWidget *widget, QWidget *ancestor)
    {
        return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
    }

    static QString describe(QWidget *w)
    {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text().isEmpty() ? button->toolTip() : button->text();
        return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text + QLatin1Char('"');
    }

    // Record 100 as this program records it (an EDF+ file of its two
    // channels at 360 Hz, with the recording's log beside it), cut as a kill
    // leaves it: the header says -1 data records, its 1 805 whole ones and
    // part of one more lie in the file.
    static QString cutRecordingOf100(const QString &folder)
    {
        EDFReader source(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
        if (!source.open())
            return QString();
        const QString base = QDir(folder).filePath(QStringLiteral("2024-06-01_10-00-00"));
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const int rate = int(source.samplingRate());
        {
            EDFWriter writer(base + QStringLiteral(".edf"), source.getChannelNames(), rate);
            for (int second = 0; second < 1805; ++second) {
                QList<QList<float>> block;
                for (int channel = 0; channel < source.channelCount(); ++channel)
                    block << source.getChannelDataFloat(unsigned(channel), qint64(second) * rate, rate);
                writer.writeData(block);
            }
            if (!writer.close())
                return QString();
        }
        if (!krtest::cutAsKilled(base + QStringLiteral(".edf"), 1805, 500) || !krtest::writeRecordingLog(base, start))
            return QString();
        return base + QStringLiteral(".edf");
    }

    // The widget shows whole on the page: no parent cuts it off, it is at
    // least as wide as a layout makes it at the least (its minimum width when
    // one is set, else its minimum size hint), and a label's text fits or is
    // its tooltip.
    static void checkShownWhole(QWidget *widget, QWidget *page)
    {
        const QString name = describe(widget);
        const QRect full = rectIn(widget, page);
        QRect shown = full;
        for (QWidget *p = widget->parentWidget(); p && p != page->parentWidget(); p = p->parentWidget())
            shown &= rectIn(p, page);
        QVERIFY2(shown == full, qPrintable(name + QStringLiteral(" is cut off")));
        const int least = widget->minimumWidth() > 0 ? widget->minimumWidth() : widget->minimumSizeHint().width();
        QVERIFY2(
            widget->width() >= std::min(least, widget->maximumWidth()),
            qPrintable(name + QStringLiteral(" is narrower than it needs: %1 of %2").arg(widget->width()).arg(least)));
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const bool fits = label->textFormat() == Qt::RichText ||
                              label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
            QVERIFY2(fits || label->toolTip() == label->text(), qPrintable(name + QStringLiteral(" is cut short")));
        }
    }

    // No two of the widgets lie over each other.
    static void checkApart(const QList<QWidget *> &widgets, QWidget *ancestor)
    {
        for (int i = 0; i < widgets.size(); ++i) {
            for (int j = i + 1; j < widgets.size(); ++j)
                QVERIFY2(!rectIn(widgets.at(i), ancestor).intersects(rectIn(widgets.at(j), ancestor)),
                         qPrintable(describe(widgets.at(i)) + QStringLiteral(" lies over ") + describe(widgets.at(j))));
        }
    }

    // The label's text shows whole: the label lies inside the page, at least
    // as wide as its longest unbroken line and, where it wraps, as high as
    // its lines.
    static void checkTextShownWhole(QLabel *label, QWidget *page)
    {
        const QString name = describe(label);
        QVERIFY2(label->isVisible(), qPrintable(name + QStringLiteral(" is hidden")));
        const QRect full = rectIn(label, page);
        QRect shown = full;
        for (QWidget *p = label->parentWidget(); p && p != page->parentWidget(); p = p->parentWidget())
            shown &= rectIn(p, page);
        QVERIFY2(shown == full, qPrintable(name + QStringLiteral(" is cut off")));
        QVERIFY2(label->minimumSizeHint().width() <= label->width(),
                 qPrintable(name + QStringLiteral(" is cut short: %1 of %2 pixels wide")
                                       .arg(label->width())
                                       .arg(label->minimumSizeHint().width())));
        if (label->hasHeightForWidth())
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(name + QStringLiteral(" loses lines: %1 of %2 pixels high")
                                           .arg(label->height())
                                           .arg(label->heightForWidth(label->width()))));
    }

    // The page in a window of the main window's size (its menu strip takes
    // 60 pixels of the height) at the screen's top left, or on the screen's
    // lower edge at its left, in its middle or at its right. The page goes
    // back to its rig when the window goes.
    struct PageWindow
    {
        PageWindow(PageAmbrelViewRecord *page, QSize size, Qt::Alignment side) : page(page)
        {
            window.setMinimumSize(900, 600);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 60, 0, 0);
            layout->addWidget(page);
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const int x = side & Qt::AlignLeft    ? screen.left()
                          : side & Qt::AlignRight ? screen.right() + 1 - size.width()
                                                  : screen.center().x() - size.width() / 2;
            const int y = side & Qt::AlignTop ? screen.top() : screen.bottom() + 1 - size.height();
            window.setGeometry(QRect(QPoint(x, y), size));
            window.show();
        }
        ~PageWindow() { page->setParent(nullptr); }

        QWidget window;
        PageAmbrelViewRecord *page;
    };

    // The popup's text fields are at least as wide as each of its other
    // editors and show whole in it; `count` gets how many there are.
    static void checkTextFields(QWidget *popup, int *count)
    {
        auto *editor = popup->findChild<PropertyListControl *>();
        if (!editor)
            return;
        QList<QWidget *> fields, others;
        for (int index = 0; !editor->getWidgetInfo(index).name.isEmpty(); ++index) {
            auto *view = qobject_cast<BasePropertyView *>(editor->getWidgetInfo(index).editor);
            QWidget *widget = view ? view->getEditor() : nullptr;
            if (widget && widget->isVisible())
                (qobject_cast<QLineEdit *>(widget) ? fields : others) << widget;
        }
        *count = int(fields.size());
        for (QWidget *field : std::as_const(fields)) {
            checkShownWhole(field, popup);
            for (QWidget *other : std::as_const(others))
                QVERIFY2(field->width() >= other->width(),
                         qPrintable(QStringLiteral("a text field is %1 pixels wide, %2 %3")
                                        .arg(field->width())
                                        .arg(describe(other))
                                        .arg(other->width())));
        }
    }

    // Opens the button's menu, runs the check while it shows and closes it.
    static void whileMenuOpen(QPushButton *button, const std::function<void()> &check)
    {
        QTimer::singleShot(0, button, [&] {
            QMenu *menu = button->menu();
            if (QTest::qWaitFor([menu] { return menu->isVisible(); }))
                check();
            menu->close();
        });
        button->showMenu();
    }

private slots:
    // A Settings.xml damaged by a hand edit (an unescaped "&" in a record
    // label) is read up to the damaged place. The page writes the settings at
    // start (its Poincaré range, with the RR unit in ms): the file's bytes
    // are kept beside it first, and the user is told once.
    void damagedSettingsAreKeptAtStart()
    {
        ScriptedDialogs dialogs;
        QString file;
        QByteArray damaged;
        RecordPageRig rig(true, [&](CorvaneSettings &settings) {
            settings.setDimensionRR(AmbrelCommon::MS);
            settings.setHPF(1.5f);
            settings.setFavoriteDevice(QStringLiteral("Belt 7"));
            settings.setRecordLabels(QStringLiteral("Rest"));
            settings.setAutoSave(false);
            file = settings.getFilepath();
            damaged = analysistest::readAll(file).replace("Rest", "Rest & load");
            analysistest::writeAll(file, damaged);
        });
        QCoreApplication::processEvents();
        QVERIFY(damaged.contains("Rest & load"));
        QCOMPARE(analysistest::readAll(file + QStringLiteral(".damaged")), damaged);
        QCOMPARE(rig.settings()->getHPF(), 1.5f);
        QCOMPARE(rig.settings()->getFavoriteDevice(), QStringLiteral("Belt 7"));
        QCOMPARE(rig.settings()->getDimensionRR(), AmbrelCommon::MS);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.contains(QDir::toNativeSeparators(file) + QLatin1Char('\n')),
                 qPrintable(dialogs.boxes.first().text));
        QVERIFY(dialogs.boxes.first().text.contains(QDir::toNativeSeparators(file + QStringLiteral(".damaged"))));
        rig.settings()->setLPF(30.0f);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(!QFile::exists(file + QStringLiteral(".damaged.2")));
    }

    void initTestCase() { analysistest::installEnglishLook(); }

    void cleanup() { AppHelper::setDialogAnswerer({}); }

    // Without a model the page has no children and no layout, and opening
    // a file or resizing does nothing.
    void withoutModel()
    {
        PageAmbrelViewRecord page(nullptr);
        QVERIFY(!page.layout());
        QVERIFY(page.children().isEmpty());
        QVERIFY(!page.recordsTable());
        page.resize(800, 600);
        page.show();
        page.openFile(QStringLiteral("/nonexistent.edf"));
        QVERIFY(page.recordPath().isEmpty());
        QCOMPARE(page.viewMode(), 0);
    }

    // The offset box reaches the last window of 300 accepted intervals: only
    // 1 for records of 300 intervals or fewer.
    void offsetBox_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("150 beats") << 120;
        QTest::newRow("about 300 beats") << 241;
        QTest::newRow("record 100") << 0;
    }
    void offsetBox()
    {
        QFETCH(int, seconds);
        RecordPageRig rig;
        QString record;
        if (seconds > 0) {
            record = rig.recordsFolder() + QStringLiteral("short.edf");
            QVERIFY(analysistest::writeSyntheticRecord(record, 250, seconds, 1));
        } else {
            record = rig.record100();
        }
        rig.page->openFile(record);
        Experiment *e = rig.page->openExperiment();
        QVERIFY(e);
        const int n = int(e->validRR().size());
        QSpinBox *box = offsetBox(rig.page);
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), n <= 300 ? 1 : n - 299);
        if (seconds == 0) {
            QVERIFY(n > 2000);
            box->setValue(box->maximum() + 50); // clamped by the box
            QCOMPARE(e->spectrumOffset(), n - 300);
        }
    }

    // The info label: file name, channel count only from two channels on,
    // rate, duration, and the filters only for a filtered record; the tool
    // tip spells them out. The patient label holds the sidecar's texts.
    void infoAndPatientLabels()
    {
        RecordPageRig rig;
        rig.page->resize(1600, 900);
        rig.page->show();
        const QString single = rig.recordsFolder() + QStringLiteral("one.edf");
        QVERIFY(analysistest::writeSyntheticRecord(single, 250, 120, 1));
        rig.page->openFile(single);
        QLabel *info = infoLabel(rig.page);
        QCOMPARE(info->text(), QStringLiteral("<b>one.edf</b> (250Hz, 02:00)"));
        QCOMPARE(info->toolTip(),
                 single + QStringLiteral("\n\nSampling rate: 250 Hz\nDuration: 02:00 [120 second(s)]"));
        QVERIFY(info->isVisible());
        QVERIFY(!patientLabel(rig.page)->isVisible());

        // Two channels with the filters of the recording device in the header.
        const QString two = rig.recordsFolder() + QStringLiteral("two.edf");
        {
            EDFWriter writer(two, QStringList{QStringLiteral("ECG1"), QStringLiteral("ECG2")}, 250,
                             {{QStringLiteral("HP"), 0.5f}, {QStringLiteral("LP"), 40.0f}});
            QVERIFY(writer.isFileOpen());
            for (int s = 0; s < 90; ++s)
                writer.writeData(QList<QList<float>>(2, QList<float>(250, 0.0f)));
            QVERIFY(writer.close());
            PostProcessingSettings sidecar(two + QStringLiteral(".settings"));
            sidecar.setPatientName(QStringLiteral("Ann"));
            sidecar.setPatientComment(QStringLiteral("rest"));
            sidecar.save();
        }
        rig.page->recordsTable()->refresh();
        rig.page->openFile(two);
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(info->text(), QStringLiteral("<b>two.edf</b> (2ch, 250Hz, 01:30, HP=0.5Hz, LP=40Hz)"));
        QCOMPARE(info->toolTip(), two + QStringLiteral("\n\nChannels: 2\nSampling rate: 250 Hz\n"
                                                       "Duration: 01:30 [90 second(s)]\n\nFilters\nHP=0.5Hz\nLP=40Hz"));
        QCOMPARE(patientLabel(rig.page)->text(), QStringLiteral("Subject: Ann\r\nComment: rest"));
        QVERIFY(patientLabel(rig.page)->isVisible());
        rig.page->openExperiment()->setPatientComment(QString());
        QCOMPARE(patientLabel(rig.page)->text(), QStringLiteral("Subject: Ann"));
        QCOMPARE(rig.page->recordsTable()->findItem(two)->text(2), QString());
    }

    // A file read otherwise than its header says opens as it lies and stays
    // byte for byte as it was; the note above the signal says in plain
    // words what is shown and what is not, in the colour of the page's
    // other secondary texts in both themes: another program's file with
    // bytes after its data or a count lower than its data records, and a
    // cut recording of this program that another program holds open, which
    // the next open finishes once it is let go, and one whose log is
    // missing or of another start, with what the user can do.
    void fileReadAsItLiesIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("100 bytes after its data")
            << "tail" << 1805
            << "The file holds 100 bytes after its 30 min 5 s of data; they are not shown. The file is not changed."
            << "record-read-as-it-lies";
        QTest::newRow("a count lower than its data records")
            << "low" << 600
            << "The header counts 10 min; the file holds 30 min 5 s; the first 10 min are shown. The file is not "
               "changed."
            << "record-read-as-it-lies-low-count";
        QTest::newRow("a cut recording of the program that another program has open")
            << "own" << 1805
            << "This recording was cut short; its 30 min 5 s are shown. It is finished when no program has it open "
               "any more: open it again then."
            << "record-cut-not-finished";
        QTest::newRow("a cut recording of the program without its log")
            << "own no log" << 1805
            << "This file looks like a recording of the program that was cut short; its 30 min 5 s are shown. It is "
               "not finished and not changed: its log %1 is missing, and without its log the program cannot tell "
               "that it recorded this file. If the log was moved, put it back beside the file under that name and "
               "open the record again: the program then finishes it."
            << "record-cut-log-missing";
        QTest::newRow("a cut recording of the program with his log of a start an hour before")
            << "own log other" << 1805
            << "This file looks like a recording of the program that was cut short; its 30 min 5 s are shown. It is "
               "not finished and not changed: its log %1 notes a start other than the one in the file's header, so "
               "it is the log of another recording, and without its own log the program cannot tell that it "
               "recorded this file. If you have this recording's log, put it in that one's place and open the "
               "record again: the program then finishes it."
            << "record-cut-log-other-start";
    }
    void fileReadAsItLiesIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(int, seconds);
        QFETCH(QString, note);
        QFETCH(QString, screenshot);
        RecordPageRig rig;
        const QString record = kind.startsWith("own") ? cutRecordingOf100(rig.recordsFolder()) : rig.record100();
        QVERIFY(!record.isEmpty());
        if (kind == "own no log" || kind == "own log other") {
            const QString log = record.chopped(4) + QStringLiteral(".log");
            QVERIFY(QFile::remove(log));
            if (kind == "own log other")
                QVERIFY(krtest::writeRecordingLog(record.chopped(4), QDateTime::currentMSecsSinceEpoch() - 3600000));
            note = note.arg(QDir::toNativeSeparators(log));
        } else if (kind != "own") {
            QFile file(record);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (kind == "tail")
                QVERIFY(file.seek(file.size()) && file.write(QByteArray(100, 'x')) == 100);
            else
                QVERIFY(file.seek(236) && file.write("600     ") == 8);
        }
        QFile other(record); // another program's descriptor of the file
        if (kind == "own")
            QVERIFY(other.open(QIODevice::ReadOnly));
        const QByteArray before = krtest::bytesOf(record);
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->recordsTable()->refresh();
        rig.page->openFile(record);
        QVERIFY(rig.page->openExperiment());
        QLabel *label = rig.page->recordingNote();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), note);
        checkTextShownWhole(label, rig.page);
        for (const char *theme : {"dark", "light"}) {
            StyleHelper::Instance()->selectTheme(theme);
            QCOMPARE(label->palette().color(label->foregroundRole()), StyleHelper::ThemeColor("--n-sub-text"));
        }
        QVERIFY2(infoLabel(rig.page)->toolTip().contains(QStringLiteral("[%1 second(s)]").arg(seconds)),
                 qPrintable(infoLabel(rig.page)->toolTip()));
        QVERIFY(krtest::saveScreenshots(rig.page, screenshot));
        rig.page->recordsTable()->refresh();
        QCOMPARE(krtest::bytesOf(record), before);
        if (kind == "own") {
            // Let go, it is finished at the next open, and nothing is noted.
            other.close();
            rig.page->openFile(record);
            QVERIFY(rig.page->openExperiment());
            QVERIFY(rig.page->recordingNote()->isHidden());
            QCOMPARE(krtest::edfSize(record).records, seconds);
            QCOMPARE(krtest::edfSize(record).expectedBytes, QFileInfo(record).size());
        }
    }

    // Another program records into the records folder while the records
    // table lists it and the record page opens its file again and again:
    // its file stays byte for byte what that program wrote.
    void anotherRecorderKeepsItsFile_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("updates");
        QTest::newRow("header -1, O_APPEND") << true << false;
        QTest::newRow("header counted every 3 s") << false << true;
    }
    void anotherRecorderKeepsItsFile()
    {
        QFETCH(bool, append);
        QFETCH(bool, updates);
        RecordPageRig rig;
        rig.page->resize(1600, 900);
        rig.page->show();
        const QString mine = rig.recordsFolder() + QStringLiteral("mine.edf");
        QVERIFY(analysistest::writeSyntheticRecord(mine, 250, 30, 1));
        const QString other = rig.recordsFolder() + QStringLiteral("other.edf");
        // It writes half a data record as each round of listing and opening
        // begins, so that every round meets a file that has just grown.
        const krtest::OtherRecorder recorder{append, updates};
        krtest::PacedRecorder writing(recorder, other);
        QVERIFY(writing.started());
        int opened = 0;
        for (int round = 0; round < writing.steps(); ++round) {
            QVERIFY(writing.step());
            rig.page->recordsTable()->refresh();
            rig.page->openFile(other);
            if (rig.page->openExperiment() && rig.page->openExperiment()->recordPath() == other)
                ++opened;
            rig.page->recordsTable()->refresh();
            rig.page->openFile(mine);
            QTest::qWait(100);
        }
        QVERIFY(writing.finished());
        QVERIFY2(opened > 3, qPrintable(QString::number(opened)));
        QVERIFY(krtest::bytesOf(other) == recorder.expected());
    }

    // A pipe put at the open record's name after the table listed it: a
    // peak edit, "Save changes" and opening the record again return at once
    // (the save and the open refused with the reason), and another record
    // still opens.
    void pipeAtTheRecordsName()
    {
        RecordPageRig rig;
        const QString record = rig.record100();
        QVERIFY(!record.isEmpty());
        const QString other = rig.recordsFolder() + QStringLiteral("other.edf");
        QVERIFY(analysistest::writeSyntheticRecord(other, 250, 60, 1));
        QStringList messages;
        AppHelper::setDialogAnswerer([&messages](QMessageBox *box) {
            messages << box->text();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QLatin1String("Save")) {
                    button->click();
                    return;
                }
            }
        });
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->recordsTable()->refresh();
        rig.page->openFile(record);
        Experiment *open = rig.page->openExperiment();
        QVERIFY(open);
        open->setHPF(0.5f);
        QVERIFY(QFile::remove(record));
        QVERIFY(::mkfifo(QFile::encodeName(record).constData(), 0666) == 0);

        QElapsedTimer clock;
        clock.start();
        QList<double> peaks = open->rPeaks();
        QVERIFY(peaks.size() > 10);
        peaks.removeAt(5);
        open->setRPeaks(peaks);
        QVERIFY(RecordPageActions::saveRecordChanges(rig.page, record, open).isEmpty());
        QVERIFY2(clock.elapsed() < 5000, "the save waited on the pipe");
        QVERIFY(!messages.isEmpty());
        rig.page->openFile(other);
        rig.page->openFile(record);
        QVERIFY(!rig.page->openExperiment() || rig.page->openExperiment()->recordPath() != record ||
                !rig.page->openExperiment()->dataProvider()->isValid());
        QVERIFY2(clock.elapsed() < 10000, "the open waited on the pipe");
        rig.page->openFile(other);
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(rig.page->openExperiment()->recordPath(), other);
        QVERIFY(rig.page->openExperiment()->dataProvider()->isValid());
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(record).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    // Choosing the unit in the unit control switches every view and
    // recalculates the open record at once.
    void unitControl()
    {
        RecordPageRig rig;
        rig.settings()->setDimensionRR(AmbrelCommon::BPM);
        rig.page->openFile(rig.record100());
        Experiment *e = rig.page->openExperiment();
        QVERIFY(e);
        const int firstMs = e->validRR().first();
        QCOMPARE(e->validRRInDimension().first(), int(AmbrelCommon::fromMs(AmbrelCommon::BPM, float(firstMs))));
        auto *combo = rig.page->m_unitControl->findChild<QComboBox *>();
        QVERIFY(combo);
        const int ms = combo->findData(QVariant::fromValue(AmbrelCommon::MS)) >= 0
                           ? combo->findData(QVariant::fromValue(AmbrelCommon::MS))
                           : combo->findText(QStringLiteral("MS"));
        QVERIFY(ms >= 0);
        combo->setCurrentIndex(ms);
        QCOMPARE(rig.settings()->getDimensionRR(), AmbrelCommon::MS);
        for (BaseDataSequenceWidget *view : views(rig.page))
            QCOMPARE(view->dimensionRR(), AmbrelCommon::MS);
        QCOMPARE(e->validRRInDimension().first(), firstMs);
        QCOMPARE(rig.page->m_statTable->experiment(), e);
    }

    // The export menu: "Export to TDF" only with the setting on and a record
    // open; in mode 2 "RR intervals to Excel" is the only entry.
    void exportMenu()
    {
        RecordPageRig rig;
        rig.settings()->setRecordTDFAlongside(false);
        QVERIFY(!rig.page->m_exportButton->isVisibleTo(rig.page));
        rig.page->openFile(rig.record100());
        QVERIFY(rig.page->m_exportButton->isVisibleTo(rig.page));
        QVERIFY(!rig.page->m_tdfAction->isVisible());
        QVERIFY(rig.page->m_signalPdfAction->isVisible());
        QVERIFY(rig.page->m_reportPdfAction->isVisible());
        rig.settings()->setRecordTDFAlongside(true);
        QVERIFY(rig.page->m_tdfAction->isVisible());

        rig.page->setViewMode(2);
        QStringList visible;
        for (QAction *action : rig.page->m_exportMenu->actions())
            if (action->isVisible())
                visible << action->text();
        QCOMPARE(visible, QStringList{QStringLiteral("Statistics to spreadsheet file")});
    }

    // The compact settings button below 1000 pixels of right side, the full
    // scale widget from there on, neither beside the summary table.
    void scaleControls_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("scales");
        QTest::newRow("narrow") << 1100 << 1 << true << false;
        QTest::newRow("wide") << 1600 << 1 << false << true;
        QTest::newRow("summary, wide") << 1600 << 2 << false << false;
        QTest::newRow("summary, narrow") << 1100 << 2 << false << false;
    }
    void scaleControls()
    {
        QFETCH(int, pageWidth);
        QFETCH(int, mode);
        QFETCH(bool, button);
        QFETCH(bool, scales);
        RecordPageRig rig;
        rig.page->resize(pageWidth, 900);
        rig.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.page));
        rig.page->openFile(rig.record100());
        rig.page->setViewMode(mode);
        QCOMPARE(rig.page->m_mainSplitter->sizes().at(1) < 1000, pageWidth == 1100);
        QCOMPARE(rig.page->m_settingsButton->isVisible(), button);
        QCOMPARE(rig.page->m_scaleWidget->isVisible(), scales);
    }

    // The records table reads every record through the page's reader: a
    // read-only model that applies no filters. Reading a record whose
    // sidecar sets filters shows its texts and segments, writes no filtered
    // copy and leaves the sidecar as it was.
    void recordReaderAppliesNoFilters()
    {
        RecordPageRig rig;
        const QString record = rig.record100();
        {
            Experiment sidecar(record);
            sidecar.setPatientName(QStringLiteral("Subject 7"));
            sidecar.setPatientComment(QStringLiteral("band-pass 0.5-40 Hz"));
            sidecar.setHPF(0.5f);
            sidecar.setLPF(40.0f);
            sidecar.setSegmentsData(SidecarText::segmentsDataText(
                {Segment{QStringLiteral("Rest"), 0}, Segment{QStringLiteral("Load"), 1000}}));
        }
        const QString folder = QFileInfo(record).path();
        QCOMPARE(analysistest::temporaryCopies(folder), QStringList());
        const QByteArray before = analysistest::sha256(record + QStringLiteral(".settings"));
        QVERIFY(!before.isEmpty());

        rig.page->recordsTable()->refresh();
        BaseItem *item = rig.page->recordsTable()->findItem(record);
        QVERIFY(item);
        QCOMPARE(item->text(1), QStringLiteral("Subject 7"));
        QCOMPARE(item->text(2), QStringLiteral("band-pass 0.5-40 Hz"));
        QStringList segments;
        for (int i = 0; i < item->childCount(); ++i)
            segments << item->child(i)->text(0);
        segments.sort();
        QCOMPARE(segments, QStringList({QStringLiteral("Load"), QStringLiteral("Rest")}));
        QCOMPARE(analysistest::temporaryCopies(folder), QStringList());
        QCOMPARE(analysistest::sha256(record + QStringLiteral(".settings")), before);
    }

    // Unchecking the record takes it away from every view before it goes;
    // a resize, a theme change and showing the page afterwards read nothing
    // of it, and the sidecar holds the segment added meanwhile.
    void releaseLeavesNothingBehind()
    {
        RecordPageRig rig;
        const QString record = rig.record100();
        rig.page->resize(1600, 900);
        rig.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.page));
        rig.page->recordsTable()->refresh();
        checkFirstSegment(rig.page, record);
        QPointer<Experiment> e = rig.page->openExperiment();
        QVERIFY(e);
        rig.page->recordsTable()->addSegment(rig.page->recordsTable()->findItem(record));
        QCOMPARE(e->segments().size(), 2);
        rig.page->hide();

        rig.page->selectRecords({});
        QVERIFY(!e); // destroyed at once, not later
        QCOMPARE(rig.page->viewMode(), 0);
        QCOMPARE(rig.page->m_ecg->experiment(), nullptr);
        QCOMPARE(rig.page->m_ecg->provider(), nullptr);
        for (BaseDataSequenceWidget *view : views(rig.page))
            QCOMPARE(view->experiment(), nullptr);
        rig.page->resize(1200, 800);
        StyleHelper::Instance()->selectTheme(QStringLiteral("dark"));
        rig.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.page));
        rig.page->m_recordSplitter->show(); // the views paint without a record
        rig.page->grab();
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));

        Experiment reread(record, Experiment::Access::ReadOnly);
        reread.reload();
        QCOMPARE(reread.segments().size(), 2);
    }

    // A filter whose copy the disk does not take (a file-size limit of a
    // third of record 100): the user is told which file could not be written
    // and why, no copy is left beside the record, the page goes on showing
    // the record unfiltered, and "Save changes" then has nothing to write.
    void filterNotApplied()
    {
        RecordPageRig rig;
        ScriptedDialogs dialogs;
        dialogs.setAnswerRole(QMessageBox::AcceptRole); // "Save" in the save question
        const QString record = rig.record100();
        const QString folder = QFileInfo(record).path();
        rig.page->openFile(record);
        Experiment *e = rig.page->openExperiment();
        QVERIFY(e);
        const QByteArray before = analysistest::sha256(record);
        const QList<float> plain = rig.page->m_ecg->provider()->getSingleChannelDataSamples(0, 0, -1);
        QCOMPARE(plain.size(), 649800);
        QVERIFY(dialogs.boxes.isEmpty());
        bool pictured = false;
        dialogs.onBox = [&](QMessageBox *box) {
            if (!pictured)
                pictured = krtest::saveScreenshots(box, QStringLiteral("record-filter-not-applied"));
        };
        {
            krtest::FileSizeLimit limit(QFileInfo(record).size() / 3);
            QVERIFY(limit.isActive());
            e->setHPF(0.5f);
        }
        QTRY_COMPARE(dialogs.boxes.size(), 1);
        QVERIFY(pictured);
        const QString warning = dialogs.boxes.first().text;
        QVERIFY2(warning.contains(QStringLiteral("written in the folder:\n") + QDir::toNativeSeparators(folder) +
                                  QStringLiteral("\n")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(warning));
        QCOMPARE(dialogs.boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(analysistest::temporaryCopies(folder), QStringList());
        QCOMPARE(rig.page->openExperiment(), e);
        QVERIFY(e->dataProvider()->copyPath().isEmpty());
        QCOMPARE(rig.page->m_ecg->provider(), static_cast<GeneralDataProvider *>(e->dataProvider()));
        QCOMPARE(rig.page->m_ecg->provider()->getSingleChannelDataSamples(0, 0, -1), plain);

        QPushButton *save = nullptr;
        for (QAction *action : rig.page->m_recalcButton->menu()->actions()) {
            auto *entry = qobject_cast<QWidgetAction *>(action);
            auto *button = entry ? qobject_cast<QPushButton *>(entry->defaultWidget()) : nullptr;
            if (button && button->text() == QCoreApplication::translate("PageAmbrelViewRecord", "Save changes"))
                save = button;
        }
        QVERIFY(save);
        dialogs.boxes.clear();
        save->click();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().text,
                 QCoreApplication::translate("PageAmbrelViewRecord", "The record has no unsaved signal changes."));
        QCOMPARE(analysistest::sha256(record), before);
        QCOMPARE(rig.page->openExperiment(), e);
        QCOMPARE(analysistest::temporaryCopies(folder), QStringList());

        // Opened again on the same disk, its sidecar asking for the filter:
        // told again, shown unfiltered.
        dialogs.boxes.clear();
        {
            krtest::FileSizeLimit limit(QFileInfo(record).size() / 3);
            rig.page->openFile(record);
        }
        QVERIFY(rig.page->openExperiment());
        QCOMPARE(rig.page->openExperiment()->getHPF(), 0.5f);
        QTRY_COMPARE(dialogs.boxes.size(), 1);
        QVERIFY(dialogs.boxes.first().text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))));
        QCOMPARE(rig.page->m_ecg->provider()->getSingleChannelDataSamples(0, 0, -1), plain);
        QCOMPARE(analysistest::temporaryCopies(folder), QStringList());
    }

    // The page as a main window of the given width holds it (the window's
    // least size is its own, 900 x 600, whatever the page would ask for; its
    // menu strip takes 60 pixels of the height), record 100 open: the
    // analysis views lie side by side, each wide enough for its header, and
    // every title, button and check box of their headers and of the toolbar
    // shows whole (a view after scrolling the row to it) and lies over no
    // other; with the Poincaré range editors shown too. The toolbar's
    // buttons and boxes keep room below them: none touches the window's
    // lower edge, where its frame would be cut off.
    void controlsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("autoScale");
        QTest::addColumn<QString>("picture");
        QTest::newRow("900, the window's start size") << 900 << 640 << true << QStringLiteral("recordpage-900");
        QTest::newRow("900, manual Poincare range") << 900 << 640 << false << QStringLiteral("recordpage-900-range");
        QTest::newRow("900, the window's least height") << 900 << 540 << true << QString();
        QTest::newRow("1024 x 600") << 1024 << 540 << true << QStringLiteral("recordpage-1024");
        QTest::newRow("1024 x 600, manual Poincare range") << 1024 << 540 << false << QString();
        QTest::newRow("1280") << 1280 << 740 << true << QStringLiteral("recordpage-1280");
        QTest::newRow("1280, manual Poincare range") << 1280 << 740 << false << QString();
        QTest::newRow("1920, maximised") << 1920 << 1020 << true << QString();
        QTest::newRow("1920, manual Poincare range") << 1920 << 1020 << false << QString();
    }
    void controlsFit()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, autoScale);
        QFETCH(QString, picture);
        RecordPageRig rig(true, [&](CorvaneSettings &settings) { settings.setAutoPoincareScale(autoScale); });
        const QString record = rig.record100();
        rig.page->recordsTable()->refresh();
        QWidget window;
        window.setMinimumSize(900, 600);
        auto *windowLayout = new QVBoxLayout(&window);
        windowLayout->setContentsMargins(0, 60, 0, 0);
        windowLayout->addWidget(rig.page);
        const auto giveBack = qScopeGuard([&] { rig.page->setParent(nullptr); });
        window.resize(width, height + 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkFirstSegment(rig.page, record);
        QVERIFY(rig.page->openExperiment());
        QVERIFY(rig.page->m_rrOffsetBar->isVisible());
        QCoreApplication::processEvents();
        QTest::qWait(200);
        QCOMPARE(rig.page->size(), QSize(width, height));

        QSplitter *row = rig.page->m_analysisRow;
        QCOMPARE(row->count(), 5);
        QList<QWidget *> headerParts;
        for (int i = 0; i < row->count(); ++i) {
            auto *view = qobject_cast<BaseDataSequenceWidget *>(row->widget(i));
            QVERIFY(view && view->isVisible());
            if (i > 0)
                QVERIFY2(view->x() > row->widget(i - 1)->geometry().right(),
                         qPrintable(describe(view) + QStringLiteral(" lies over the view before it")));
            auto *grid = qobject_cast<QGridLayout *>(view->layout());
            QVERIFY(grid && grid->itemAtPosition(0, 0) && grid->itemAtPosition(0, 0)->layout());
            const QList<QWidget *> parts = visibleWidgets(grid->itemAtPosition(0, 0)->layout());
            QVERIFY(!parts.isEmpty());
            scrollTo(view);
            for (QWidget *part : parts) {
                checkShownWhole(part, rig.page);
                if (QTest::currentTestFailed())
                    return;
            }
            headerParts << parts;
        }
        checkApart(headerParts, row);
        if (QTest::currentTestFailed())
            return;

        const QList<QWidget *> toolbar = visibleWidgets(rig.page->m_toolbar->layout());
        QVERIFY(toolbar.contains(rig.page->m_rrOffsetBar));
        for (QWidget *part : toolbar) {
            checkShownWhole(part, rig.page);
            for (QWidget *inner : part->findChildren<QWidget *>()) {
                if (!inner->isVisible() ||
                    !(qobject_cast<QLabel *>(inner) || qobject_cast<QAbstractButton *>(inner) ||
                      qobject_cast<QAbstractSpinBox *>(inner) || qobject_cast<QComboBox *>(inner)))
                    continue;
                checkShownWhole(inner, rig.page);
                // A frame along the window's lower edge is cut off.
                const int below = rig.page->height() - 1 - rectIn(inner, rig.page).bottom();
                QVERIFY2(qobject_cast<QLabel *>(inner) || below >= 4,
                         qPrintable(describe(inner) + QStringLiteral(" has %1 pixels below it").arg(below)));
            }
            if (QTest::currentTestFailed())
                return;
        }
        checkApart(toolbar, rig.page);
        if (!picture.isEmpty()) {
            scrollTo(row->widget(0));
            QVERIFY(krtest::saveScreenshots(rig.page, picture));
        }
    }

    // The header at the main window's sizes with record 100 open while
    // another program records it, its subject given a long comment: the
    // record's line, the note that it is being recorded and the subject's
    // texts wrap within the page, every line of them shown.
    void headerShownWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("picture");
        QTest::newRow("900 x 700, the window's start size")
            << QSize(900, 700) << QStringLiteral("recordpage-900-being-recorded");
        QTest::newRow("1280 x 800") << QSize(1280, 800) << QString();
        QTest::newRow("1600 x 1000") << QSize(1600, 1000) << QStringLiteral("recordpage-1600-being-recorded");
    }
    void headerShownWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, picture);
        RecordPageRig rig;
        const QString record = rig.record100();
        {
            PostProcessingSettings sidecar(record + QStringLiteral(".settings"));
            sidecar.reload();
            sidecar.setPatientName(QStringLiteral("MIT-BIH 100"));
            sidecar.setPatientComment(QStringLiteral("69 y, male; leads MLII and V5; recorded supine after ten "
                                                     "minutes of rest, electrodes placed again once"));
            sidecar.save();
        }
        krtest::LockHolder recording(krtest::LockHolder::recordingLock(record));
        QVERIFY(recording.isHeld());
        rig.page->recordsTable()->refresh();
        PageWindow host(rig.page, size, Qt::AlignLeft);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        checkFirstSegment(rig.page, record);
        QVERIFY(rig.page->openExperiment() && rig.page->openExperiment()->isReadOnly());
        QCoreApplication::processEvents();
        QTest::qWait(100);

        for (QLabel *label : {infoLabel(rig.page), patientLabel(rig.page), rig.page->recordingNote()}) {
            QVERIFY(label);
            checkTextShownWhole(label, rig.page);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(patientLabel(rig.page)->text().endsWith(QStringLiteral("placed again once")));
        QVERIFY2(rig.page->recordingNote()->text().endsWith(QStringLiteral("once the recording has stopped.")),
                 qPrintable(rig.page->recordingNote()->text()));
        if (!picture.isEmpty())
            QVERIFY(krtest::saveScreenshots(&host.window, picture));
    }

    // The toolbar's popups (the export menu, the recalculation popup with the
    // record's settings) of a 900 x 700 or 1024 x 600 window open inside the
    // window, above the toolbar, wherever the window stands: at the screen's
    // top, or on its lower edge at its left, in its middle or at its right.
    // The recalculation popup's text fields (the subject, the comment) are
    // as wide as its other editors at least, and show whole.
    void popupsInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("exportMenu");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("picture");
        const int top = Qt::AlignTop | Qt::AlignLeft;
        const QSize start(900, 700);
        const QSize small(1024, 600);
        QTest::newRow("export menu, top left") << start << true << top << QStringLiteral("recordpage-900-export-menu");
        QTest::newRow("export menu, bottom left") << start << true << int(Qt::AlignLeft) << QString();
        QTest::newRow("export menu, bottom middle") << start << true << int(Qt::AlignHCenter) << QString();
        QTest::newRow("export menu, bottom right") << start << true << int(Qt::AlignRight) << QString();
        QTest::newRow("recalculation, top left")
            << start << false << top << QStringLiteral("recordpage-900-recalculation");
        QTest::newRow("recalculation, bottom right") << start << false << int(Qt::AlignRight) << QString();
        QTest::newRow("1024 x 600, export menu")
            << small << true << top << QStringLiteral("recordpage-1024-export-menu");
        QTest::newRow("1024 x 600, recalculation")
            << small << false << top << QStringLiteral("recordpage-1024-recalculation");
        QTest::newRow("1024 x 600, recalculation, bottom right") << small << false << int(Qt::AlignRight) << QString();
    }
    void popupsInsideTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, exportMenu);
        QFETCH(int, side);
        QFETCH(QString, picture);
        RecordPageRig rig;
        const QString record = rig.record100();
        rig.page->recordsTable()->refresh();
        PageWindow host(rig.page, size, Qt::Alignment(side));
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        checkFirstSegment(rig.page, record);
        QCoreApplication::processEvents();
        QTest::qWait(200); // the toolbar takes its two lines
        QPushButton *button = exportMenu ? static_cast<QPushButton *>(rig.page->m_exportButton)
                                         : static_cast<QPushButton *>(rig.page->m_recalcButton);
        QVERIFY(button->isVisible());
        const QRect screen = button->screen()->availableGeometry();
        QRect opened;
        int buttonTop = 0;
        int fields = 0;
        whileMenuOpen(button, [&] {
            QCoreApplication::processEvents();
            opened = button->menu()->geometry();
            buttonTop = button->mapToGlobal(QPoint(0, 0)).y();
            if (!picture.isEmpty())
                krtest::saveScreenshots(&host.window, picture);
            if (!exportMenu)
                checkTextFields(button->menu(), &fields);
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fields, exportMenu ? 0 : 2);
        QVERIFY(opened.isValid());
        const QRect window = host.window.geometry();
        const QString where = QStringLiteral("(%1, %2) %3 x %4 in a window at (%5, %6)")
                                  .arg(opened.x())
                                  .arg(opened.y())
                                  .arg(opened.width())
                                  .arg(opened.height())
                                  .arg(window.x())
                                  .arg(window.y());
        QVERIFY2(screen.contains(opened), qPrintable(where));
        QVERIFY2(window.contains(opened), qPrintable(where));
        QVERIFY2(opened.bottom() < buttonTop, qPrintable(where));
    }

    // While "Signal to PDF" writes its file (its progress shows), the
    // program writes the open record's sidecar, as the end of the program
    // does when it lets the record go: the export's guard refuses writes
    // onto the export's own file only, so the sidecar is written, and the
    // PDF as well; nobody is told of a refusal.
    void sidecarWrittenWhileTheSignalIsExported()
    {
        analysistest::RecordingLauncher launcher;
        Platform::setLauncher(&launcher);
        const auto restore = qScopeGuard([] {
            Platform::setLauncher(nullptr);
            UserDialogs::setSaveFileName({});
        });
        RecordPageRig rig;
        const QString record = rig.record100();
        rig.page->recordsTable()->refresh();
        rig.page->resize(1600, 900);
        rig.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.page));
        checkFirstSegment(rig.page, record);
        Experiment *experiment = rig.page->openExperiment();
        QVERIFY(experiment);
        const QString target = rig.dir.path() + QStringLiteral("/100-signal.pdf");
        UserDialogs::setSaveFileName([target](QWidget *, const QString &, const QString &, const QString &, QString *,
                                              QFileDialog::Options) { return target; });
        ScriptedDialogs dialogs;
        const QString comment = QStringLiteral("Written while the signal was exported");
        bool during = false;
        bool written = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!qobject_cast<QProgressDialog *>(widget) || !widget->isVisible() || during)
                    continue;
                during = true;
                experiment->setPatientComment(comment);
                written = experiment->saveRRDataAndSegments();
            }
        });
        look.start(20);
        rig.page->m_signalPdfAction->trigger();
        look.stop();
        QCoreApplication::processEvents();
        QVERIFY2(during, "the export showed no progress");
        QVERIFY(written);
        QVERIFY(analysistest::readAll(record + QStringLiteral(".settings")).contains(comment.toUtf8()));
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.isEmpty() ? QString() : dialogs.boxes.first().text));
        QCOMPARE(launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));
        QVERIFY(QFileInfo(target).size() > 0);
    }

    // Pictures: record 100 open on a 1600 x 900 page, its recalculation popup
    // with the record's settings, and the export menu.
    void screenshots()
    {
        RecordPageRig rig;
        const QString record = rig.record100();
        {
            PostProcessingSettings sidecar(record + QStringLiteral(".settings"));
            sidecar.reload();
            sidecar.setPatientName(QStringLiteral("MIT-BIH 100"));
            sidecar.setPatientComment(QStringLiteral("69 y, male; MLII and V5"));
            sidecar.save();
        }
        rig.page->recordsTable()->refresh();
        // At the screen's lower right corner, so that the popups open inside the page.
        rig.page->resize(1600, 900);
        rig.page->move(1920 - 1600, 1080 - 900);
        rig.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.page));
        checkFirstSegment(rig.page, record);
        rig.page->recordsTable()->findItem(record)->setExpanded(true);
        QVERIFY(rig.page->openExperiment());
        QVERIFY(!rig.page->openExperiment()->rPeaks().isEmpty());
        QVERIFY(rig.page->m_rrOffsetBar->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(krtest::saveScreenshots(rig.page, QStringLiteral("recordpage-mitbih")));

        bool popupShown = false;
        whileMenuOpen(rig.page->m_recalcButton, [&] {
            auto *editor = rig.page->m_recalcSettingsHolder->findChild<PropertyListControl *>();
            popupShown = editor && editor->isVisible();
            krtest::saveScreenshots(rig.page, QStringLiteral("recordpage-recalculation"));
        });
        QVERIFY(popupShown);

        bool menuShown = false;
        whileMenuOpen(rig.page->m_exportButton, [&] {
            menuShown = rig.page->m_exportMenu->isVisible();
            krtest::saveScreenshots(rig.page, QStringLiteral("record-export-menu"));
        });
        QVERIFY(menuShown);
    }
};

QTEST_MAIN(TestRecordPage)
#include "tst_recordpage.moc"
