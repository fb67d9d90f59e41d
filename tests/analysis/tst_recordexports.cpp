// The record page's actions on the open record: the one-page PDF report of
// the analysis views, "Save" and "Save as" of a filtered record, the text
// data export, and the application settings the page writes through.
//
// Dialogs are answered by the test: the save dialog returns the test's
// choice, message boxes are recorded and the "save changes" box gets the
// test's button; files and folders are opened through a recording launcher.

#include "AnalysisTestUtil.h"
#include "GraphFixtures.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ViewFixtures.h"

#include "analysis/DeviationChart.h"
#include "analysis/PoincarePlot.h"
#include "analysis/PulseRangeStatsViewer.h"
#include "analysis/RRSpectrumWidget.h"
#include "analysis/RRStatTable.h"
#include "analysis/RecordPageActions.h"
#include "analysis/RhythmogrammWidget.h"
#include "analysis/StagedPdf.h"
#include "app/FontableWidget.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/edf/EDFReader.h"
#include "records/providers/EDFDataProvider.h"
#include "records/tdf/TDFConverter.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace viewtest;
using analysistest::samplesOf;
using analysistest::sidecarValue;

namespace {

QString pageText(const char *source)
{
    return QCoreApplication::translate("PageAmbrelViewRecord", source);
}

// What the save dialog was asked and what it answers.
struct SaveDialog
{
    QString answer;
    int calls = 0;
    QWidget *parent = nullptr;
    QString caption, proposal, filter;

    void install()
    {
        UserDialogs::setSaveFileName([this](QWidget *p, const QString &c, const QString &dir, const QString &f,
                                            QString *, QFileDialog::Options) {
            ++calls;
            parent = p;
            caption = c;
            proposal = dir;
            filter = f;
            return answer;
        });
    }
};

// A sidecar as the page keeps it: ten peaks and, when `filtered`, the
// high-pass, low-pass and scale the user set (the keys of one
// "Save changes" test); otherwise no filter.
QByteArray sidecarText(bool filtered)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<HPF>" + QByteArray(filtered ? "0.5" : "0") +
           "</HPF>\n<LPF>" + QByteArray(filtered ? "40" : "0") + "</LPF>\n<BSF>0</BSF>\n<Scale>" +
           QByteArray(filtered ? "2" : "1") + "</Scale>\n<RRData>" +
           SidecarText::rrDataText(peaksOf(QList<int>(10, 800))).toLatin1() + "</RRData>\n</Experiment>\n";
}

// The names in a folder, hidden ones too.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Pixels darker than paper in a rectangle of the page.
int inkIn(const QImage &page, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(page.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += page.pixelColor(x, y).lightness() < 200 ? 1 : 0;
    return n;
}

} // namespace

class TestRecordExports : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    analysistest::RecordingLauncher m_launcher;
    SaveDialog m_dialog;
    QStringList m_messages;
    // The button the "save changes" box gets (its text); empty: it is closed.
    QString m_boxAnswer;
    std::function<void(QMessageBox *)> m_onBox;

    std::unique_ptr<Experiment> m_mit;
    QList<BaseDataSequenceWidget *> m_views; // in the record page's order
    std::vector<std::unique_ptr<BaseDataSequenceWidget>> m_ownedViews;

    QString folder(const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // A record as the page holds it: ten seconds of two channels at 250 Hz,
    // the peaks in its sidecar; when filtered, the user has set its
    // high-pass, low-pass and scale (the provider has written its filtered copy).
    std::unique_ptr<Experiment> openRecord(const QString &path, bool filtered = true)
    {
        if (!analysistest::writeSyntheticRecord(path, 250, 10, 2))
            return nullptr;
        const QByteArray sidecar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<RRData>" +
                                   SidecarText::rrDataText(peaksOf(QList<int>(10, 800))).toLatin1() +
                                   "</RRData>\n</Experiment>\n";
        analysistest::writeAll(path + QStringLiteral(".settings"), sidecar);
        auto experiment = std::make_unique<Experiment>(path);
        experiment->reload();
        if (filtered) {
            experiment->setHPF(0.5f);
            experiment->setLPF(40.0f);
            experiment->setScale(2.0f);
            if (experiment->dataProvider()->copyPath().isEmpty())
                return nullptr;
        }
        return experiment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareViews());
        // The class-wide font the program's start-up sets (the report's header uses it).
        FontableWidget::defaultFamily = QStringLiteral("Roboto Condensed");
        FontableWidget::defaultSize = 12;
        QVERIFY(m_dir.isValid());
        Platform::setLauncher(&m_launcher);
        AppHelper::setDialogAnswerer([this](QMessageBox *box) {
            m_messages << box->text();
            if (m_onBox)
                m_onBox(box);
            for (QAbstractButton *button : box->buttons()) {
                if (!m_boxAnswer.isEmpty() && button->text() == m_boxAnswer) {
                    button->click();
                    return;
                }
            }
        });
        m_dialog.install();

        m_mit = mitExperiment(folder(QStringLiteral("mitdb")), AmbrelCommon::MS);
        QVERIFY(m_mit);
        auto *rhythmogram = new RhythmogrammWidget;
        auto *poincare = new PoincarePlot;
        auto *spectrum = new RRSpectrumWidget;
        auto *stats = new RRStatTable;
        auto *ranges = new PulseRangeStatsViewer;
        auto *deviation = new DeviationChart;
        m_views = {rhythmogram, poincare, spectrum, stats, ranges, deviation};
        for (BaseDataSequenceWidget *view : std::as_const(m_views)) {
            m_ownedViews.emplace_back(view);
            view->setDimensionRR(AmbrelCommon::MS);
            view->setExperiment(m_mit.get());
        }
        poincare->setAutoScale(true);
        ranges->setValues(m_mit->pulseRanges());
        QVERIFY(!m_mit->pulseRanges().isEmpty());
    }

    void cleanupTestCase()
    {
        UserDialogs::setSaveFileName({});
        AppHelper::setDialogAnswerer({});
        Platform::setLauncher(nullptr);
    }

    void init()
    {
        m_messages.clear();
        m_launcher.opened.clear();
        m_launcher.revealed.clear();
        m_dialog = SaveDialog();
        m_boxAnswer.clear();
        m_onBox = nullptr;
        m_launcher.opens = true;
    }

    void cleanup() { StyleHelper::Instance()->selectTheme(QStringLiteral("light")); }

    // One A4 page: the file name and the subject's texts in the header, the
    // six views in their places, on white paper in either theme.
    void report_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("picture"); // the page is kept as the theme's screenshot
        QTest::newRow("light, name and comment") << "light" << "Petrov P." << "After the stress test" << true;
        QTest::newRow("dark, comment only") << "dark" << "" << "Resting, supine" << true;
        QTest::newRow("light, name without comment") << "light" << "Sidorov S." << "" << false;
    }
    void report()
    {
        if (!graphtest::havePdfTools())
            QSKIP("poppler-utils are not installed");
        QFETCH(QString, theme);
        QFETCH(QString, name);
        QFETCH(QString, comment);
        QFETCH(bool, picture);
        StyleHelper::Instance()->selectTheme(theme);
        m_mit->setPatientName(name);
        m_mit->setPatientComment(comment);
        const QString target = folder(QStringLiteral("reports")) + QStringLiteral("/report-%1.pdf").arg(theme);
        QFile::remove(target);
        m_dialog.answer = target;

        QVERIFY(RecordPageActions::exportReportPdf(nullptr, m_mit->recordPath(), m_mit.get(), m_views));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(m_dialog.caption, pageText("Export PDF"));
        QCOMPARE(m_dialog.filter, QStringLiteral("*.pdf"));
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));

        QCOMPARE(graphtest::pdfPages(target), 1);
        const QString size = graphtest::pdfInfo(target, QStringLiteral("Page size"));
        QVERIFY2(size.startsWith(QStringLiteral("595 x 842 pts")), qPrintable(size));
        const QString text = graphtest::pdfText(target);
        QVERIFY2(text.contains(QStringLiteral("100.edf")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("HR")));
        QVERIFY(text.contains(QStringLiteral("SDNN")));
        if (comment.isEmpty()) {
            QVERIFY(!text.contains(name));
        } else {
            QVERIFY(text.contains(comment));
            if (!name.isEmpty())
                QVERIFY(text.contains(name));
        }

        const QImage page = graphtest::pdfPage(target, 1, 96);
        QVERIFY(!page.isNull());
        QVERIFY2(std::abs(page.width() - 794) <= 1 && std::abs(page.height() - 1123) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        // White paper: the corners, and most of the page.
        for (const QPoint &corner : {QPoint(3, 3), QPoint(790, 3), QPoint(3, 1119), QPoint(790, 1119)})
            QCOMPARE(page.pixelColor(corner), QColor(Qt::white));
        QVERIFY(inkIn(page, page.rect()) < page.width() * page.height() / 3);
        // The header: the file name on the left, the subject's texts on the right.
        QVERIFY(inkIn(page, QRect(20, 20, 200, 30)) > 20);
        QCOMPARE(inkIn(page, QRect(500, 20, 274, 30)) > 20, !comment.isEmpty());
        // The views in the places of their print layout (page 794 x 1123).
        const QList<QPair<const char *, QRect>> places{
            {"rhythmogram", QRect(40, 60, 734, 200)},     {"statistics table", QRect(40, 300, 224, 400)},
            {"Poincaré plot", QRect(284, 300, 224, 260)}, {"pulse ranges", QRect(548, 311, 224, 238)},
            {"deviation chart", QRect(284, 562, 488, 260)}, {"RR spectrum", QRect(284, 843, 488, 260)}};
        for (const auto &place : places)
            QVERIFY2(inkIn(page, place.second) > 300, place.first);

        if (!picture)
            return;
        QVERIFY(QDir().mkpath(krtest::screenshotDir()));
        QVERIFY(page.save(krtest::screenshotDir() + QStringLiteral("/record-report-page-%1.png").arg(theme)));
    }

    // A painter that cannot begin: reported, nothing opened, no file.
    void reportNotWritten_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder missing") << "missing/report.pdf";
        QTest::newRow("a folder in its place") << "taken.pdf";
    }
    void reportNotWritten()
    {
        QFETCH(QString, target);
        const QString path = folder(QStringLiteral("unwritable")) + QLatin1Char('/') + target;
        if (target == QLatin1String("taken.pdf"))
            QDir().mkpath(path);
        m_dialog.answer = path;
        QVERIFY(!RecordPageActions::exportReportPdf(nullptr, m_mit->recordPath(), m_mit.get(), m_views));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QDir::toNativeSeparators(path)), qPrintable(m_messages.first()));
        QVERIFY(m_launcher.opened.isEmpty());
        QVERIFY(!QFileInfo(path).isFile());
    }

    // On a full disk (a file-size limit below the report's size) the earlier
    // report keeps every byte, no part is left beside it, the message names
    // the file and the reason, and nothing is opened; with room again the
    // report is written whole.
    void reportOnAFullDisk()
    {
        const QString dir = folder(QStringLiteral("report-full"));
        const QString probe = dir + QStringLiteral("/probe.pdf");
        m_dialog.answer = probe;
        QVERIFY(RecordPageActions::exportReportPdf(nullptr, m_mit->recordPath(), m_mit.get(), m_views));
        const qint64 size = QFileInfo(probe).size();
        QVERIFY(QFile::remove(probe));
        m_launcher.opened.clear();

        const QString target = dir + QStringLiteral("/100.pdf");
        const QByteArray earlier = "%PDF-1.4 the earlier report\n%%EOF\n";
        QVERIFY(analysistest::writeAll(target, earlier));
        m_dialog.answer = target;
        bool written = true;
        {
            krtest::FileSizeLimit full(size / 2);
            QVERIFY(full.isActive());
            written = RecordPageActions::exportReportPdf(nullptr, m_mit->recordPath(), m_mit.get(), m_views);
        }
        QVERIFY(!written);
        QCOMPARE(m_messages, QStringList{pageText("The PDF file could not be written:\n%1")
                                             .arg(QDir::toNativeSeparators(target)) +
                                         QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(EFBIG))});
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(analysistest::readAll(target), earlier);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"100.pdf"});

        m_messages.clear();
        QVERIFY(RecordPageActions::exportReportPdf(nullptr, m_mit->recordPath(), m_mit.get(), m_views));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));
        QVERIFY(StagedPdf::isWholeDocument(target));
        if (graphtest::havePdfTools())
            QCOMPARE(graphtest::pdfPages(target), 1);
    }

    // Where no program can be started to open the written report (no
    // viewer on the desktop), a box says so in the program's language: it
    // names the file and tells the user to open it from its folder. The
    // report is written whole all the same.
    void reportWithoutAViewer_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << "en_US"
                                 << "No program opens the file"
                                 << "The file was written:\n%1\n\nNo program could be started to open it. Open it by "
                                    "hand from its folder.";
        QTest::newRow("Russian") << "ru_RU" << QString::fromUtf8("Нет программы, чтобы открыть файл")
                                 << QString::fromUtf8(
                                        "Файл записан:\n%1\n\nНе удалось запустить программу, чтобы "
                                        "открыть его. Откройте файл вручную из папки, в которой он лежит.");
    }
    void reportWithoutAViewer()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QCOMPARE(LanguageContext::setLanguage(language), language);
        const auto english = qScopeGuard([] { LanguageContext::setLanguage(QStringLiteral("en_US")); });
        m_launcher.opens = false;
        const QString target = folder(QStringLiteral("no-viewer")) + QStringLiteral("/report-%1.pdf").arg(language);
        m_dialog.answer = target;
        QString shownTitle;
        bool pictured = false;
        m_onBox = [&](QMessageBox *box) {
            shownTitle = box->windowTitle();
            pictured = krtest::saveScreenshots(box, QStringLiteral("export-no-viewer-") + language);
        };

        QVERIFY(RecordPageActions::exportReportPdf(nullptr, m_mit->recordPath(), m_mit.get(), m_views));
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));
        QCOMPARE(m_messages, QStringList{text.arg(QDir::toNativeSeparators(target))});
        QCOMPARE(shownTitle, title);
        QVERIFY(pictured);
        QVERIFY(StagedPdf::isWholeDocument(target));
    }

    // The proposals are the record's base name with the export's suffix,
    // whatever the record's suffix; a cancelled dialog does nothing.
    void proposedNames_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("report of .edf") << "rec.edf" << true << "rec.pdf";
        QTest::newRow("report of .EDF") << "up.EDF" << true << "up.pdf";
        QTest::newRow("report of .bdf") << "raw.bdf" << true << "raw.pdf";
        QTest::newRow("report, dotted name") << "2024.03.01-10.15.30.123.edf" << true
                                             << "2024.03.01-10.15.30.123.pdf";
        QTest::newRow("text data of .EDF") << "up.EDF" << false << "up.tdf";
        QTest::newRow("text data of .bdf") << "raw.bdf" << false << "raw.tdf";
    }
    void proposedNames()
    {
        QFETCH(QString, record);
        QFETCH(bool, report);
        QFETCH(QString, proposal);
        const QString dir = folder(QStringLiteral("proposals"));
        const QString path = dir + QLatin1Char('/') + record;
        auto experiment = openRecord(path, false);
        QVERIFY(experiment);
        const auto before = krtest::folderSnapshot(dir);
        if (report) {
            QVERIFY(!RecordPageActions::exportReportPdf(nullptr, path, experiment.get(), m_views));
        } else {
            RecordPageActions::exportToTdf(nullptr, path, experiment.get());
            QCOMPARE(m_dialog.caption, pageText("Export to TDF"));
            QCOMPARE(m_dialog.filter, pageText("Text Data Format (TDF)") + QStringLiteral(" (*.tdf)"));
        }
        QCOMPARE(m_dialog.calls, 1);
        QCOMPARE(m_dialog.proposal, dir + QLatin1Char('/') + proposal);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_launcher.opened.isEmpty() && m_launcher.revealed.isEmpty());
        QCOMPARE(krtest::folderSnapshot(dir), before);
    }

    // The record and its recording's data files are never a target: the
    // report, the text data export and "Save as" refuse them with a message
    // and change nothing. An earlier report and a text data file not
    // written yet at the proposed name are fine.
    void recordFilesRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("refused");
        QTest::newRow("report onto the record") << "pdf" << "rec.edf" << true << true;
        QTest::newRow("report onto the sidecar") << "pdf" << "rec.edf.settings" << true << true;
        QTest::newRow("report onto raw data not written yet") << "pdf" << "rec.raw.bdf" << false << true;
        QTest::newRow("report onto the log, other case") << "pdf" << "REC.LOG" << true << true;
        QTest::newRow("report onto the computed values") << "pdf" << "rec.cnd" << true << true;
        QTest::newRow("report over an earlier report") << "pdf" << "rec.pdf" << true << false;
        QTest::newRow("text data onto the recorded text data") << "tdf" << "rec.tdf" << true << true;
        QTest::newRow("text data onto the record") << "tdf" << "rec.edf" << true << true;
        QTest::newRow("text data onto the sidecar") << "tdf" << "rec.edf.settings" << true << true;
        QTest::newRow("text data onto the raw data") << "tdf" << "rec.raw.bdf" << true << true;
        QTest::newRow("text data at the proposed name") << "tdf" << "rec.tdf" << false << false;
        QTest::newRow("save as onto the record") << "save" << "rec.edf" << true << true;
        QTest::newRow("save as onto raw data not written yet") << "save" << "rec.raw.bdf" << false << true;
    }
    void recordFilesRefused()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(bool, onDisk);
        QFETCH(bool, refused);
        const QString dir = folder(QStringLiteral("refused-") + QString::fromLatin1(QTest::currentDataTag())
                                                                    .replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        const QString target = dir + QLatin1Char('/') + name;
        if (onDisk && !QFileInfo::exists(target))
            QVERIFY(analysistest::writeAll(target, "recorded data"));
        const auto before = krtest::folderSnapshot(dir);
        m_dialog.answer = target;
        m_boxAnswer = pageText("Save as");

        if (action == QLatin1String("pdf"))
            QCOMPARE(RecordPageActions::exportReportPdf(nullptr, record, experiment.get(), m_views), !refused);
        else if (action == QLatin1String("tdf"))
            RecordPageActions::exportToTdf(nullptr, record, experiment.get());
        else
            QCOMPARE(RecordPageActions::saveRecordChanges(nullptr, record, experiment.get()), QString());

        const QStringList errors = m_messages.filter(QDir::toNativeSeparators(target));
        if (refused) {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(krtest::folderSnapshot(dir), before);
            QVERIFY(m_launcher.opened.isEmpty() && m_launcher.revealed.isEmpty());
        } else {
            QVERIFY2(errors.isEmpty(), qPrintable(m_messages.join('\n')));
            QVERIFY(QFileInfo(target).size() > 1000);
            QCOMPARE(m_launcher.opened.size() + m_launcher.revealed.size(), 1);
        }
    }

    // Save as: a new file with the filtered data; the record that was open
    // stays as it was, with its own filters; the new file opens with none,
    // so its samples are filtered once.
    void saveAs()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        if (QStandardPaths::findExecutable(QStringLiteral("save2gdf")).isEmpty())
            QSKIP("save2gdf (biosig-tools) missing");
        const QString dir = folder(QStringLiteral("saveas"));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        experiment->segments().append(Segment{QStringLiteral("Load"), 3});
        const QByteArray original = analysistest::sha256(record);
        const QList<QList<float>> filtered = samplesOf(experiment->dataProvider());
        QCOMPARE(filtered.size(), 2);
        QCOMPARE(filtered.first().size(), 2500);

        QWidget page;
        const QString target = dir + QStringLiteral("/rec-filtered.edf");
        m_dialog.answer = target;
        m_boxAnswer = pageText("Save as");
        QCOMPARE(RecordPageActions::saveRecordChanges(&page, record, experiment.get()), target);
        QCOMPARE(m_messages.size(), 1); // the question only
        QCOMPARE(m_dialog.parent, &page);
        QCOMPARE(m_dialog.caption, pageText("Save as"));
        QCOMPARE(m_dialog.proposal, record);
        QCOMPARE(m_dialog.filter, pageText("EDF Files (*.edf *.bdf)"));
        QCOMPARE(analysistest::sha256(record), original);
        // The page releases the model and opens the new file.
        experiment.reset();
        QCOMPARE(analysistest::sha256(record), original);
        QVERIFY(analysistest::temporaryCopies(dir).isEmpty());

        // The record that stays keeps its filters and its new segment.
        QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("0.5"));
        QCOMPARE(sidecarValue(record, QStringLiteral("LPF")), QStringLiteral("40"));
        QCOMPARE(sidecarValue(record, QStringLiteral("Scale")), QStringLiteral("2"));
        QVERIFY(sidecarValue(record, QStringLiteral("SegmentsData")).contains(QStringLiteral("Load")));
        // The new file's sidecar has its filters reset, the peaks and segments kept.
        for (const char *key : {"HPF", "LPF", "BSF"})
            QCOMPARE(sidecarValue(target, QLatin1String(key)), QStringLiteral("0"));
        QCOMPARE(sidecarValue(target, QStringLiteral("Scale")), QStringLiteral("1"));
        QCOMPARE(sidecarValue(target, QStringLiteral("RRData")), sidecarValue(record, QStringLiteral("RRData")));
        QVERIFY(sidecarValue(target, QStringLiteral("SegmentsData")).contains(QStringLiteral("Load")));

        // Read by an independent reader, the new file holds the filtered
        // samples (stored negated, as every record of the program).
        const QJsonObject mne = QJsonDocument::fromJson(krtest::runPython("tools/ref_edf_read.py", {target, "2500"}))
                                    .object()[QStringLiteral("mne")]
                                    .toObject();
        const QJsonArray data = mne[QStringLiteral("data")].toArray();
        QCOMPARE(data.size(), 2);
        QCOMPARE(mne[QStringLiteral("sfreq")].toDouble(), 250.0);
        for (int c = 0; c < 2; ++c) {
            const QJsonArray theirs = data[c].toArray();
            QCOMPARE(theirs.size(), filtered[c].size());
            for (int k = 0; k < theirs.size(); ++k)
                QVERIFY2(std::abs(theirs[k].toDouble() + double(filtered[c][k])) < 1e-3,
                         qPrintable(QStringLiteral("channel %1 sample %2").arg(c).arg(k)));
        }

        // Opened again: no filter, the same samples.
        Experiment reopened(target);
        reopened.reload();
        QVERIFY(!reopened.dataProvider()->isFiltered());
        QVERIFY(reopened.dataProvider()->copyPath().isEmpty());
        QCOMPARE(samplesOf(reopened.dataProvider()), filtered);
        QCOMPARE(reopened.rPeaks().size(), 11);
    }

    // Save: the filtered copy replaces the record; its sidecar has the
    // filters reset, so opening it again filters nothing a second time.
    void saveOverTheRecord()
    {
        const QString dir = folder(QStringLiteral("save"));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        const QList<QList<float>> filtered = samplesOf(experiment->dataProvider());
        const QByteArray copy = analysistest::sha256(experiment->dataProvider()->copyPath());
        m_boxAnswer = pageText("Save");

        QCOMPARE(RecordPageActions::saveRecordChanges(nullptr, record, experiment.get()), record);
        QCOMPARE(m_dialog.calls, 0);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(analysistest::sha256(record), copy);
        experiment.reset();
        QCOMPARE(analysistest::sha256(record), copy);
        QVERIFY(analysistest::temporaryCopies(dir).isEmpty());
        for (const char *key : {"HPF", "LPF", "BSF"})
            QCOMPARE(sidecarValue(record, QLatin1String(key)), QStringLiteral("0"));
        QCOMPARE(sidecarValue(record, QStringLiteral("Scale")), QStringLiteral("1"));

        Experiment reopened(record);
        reopened.reload();
        QVERIFY(!reopened.dataProvider()->isFiltered());
        QCOMPARE(samplesOf(reopened.dataProvider()), filtered);
    }

    // Cancelled, with nothing to save, or failing on the way: no file
    // changes, nothing is opened. A record without a filtered copy has no
    // changes to write: it says so without asking; a failure says
    // "Ошибка сохранения" with the file and the reason.
    void saveChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("outcome"); // "", "nothing to save" or the reason of the failure
        QTest::addColumn<QString>("named");   // the file a failure names: the target's sidecar, or the target
        const QString save = pageText("Save");
        const QString saveAs = pageText("Save as");
        const QString nothing = pageText("The record has no unsaved signal changes.");
        QTest::newRow("cancelled") << QCoreApplication::translate("Generic", "Cancel") << true << "" << "" << "";
        QTest::newRow("box closed") << "" << true << "" << "" << "";
        QTest::newRow("no name chosen") << saveAs << true << "" << "" << "";
        QTest::newRow("save as onto an existing file")
            << saveAs << true << "other.edf" << EDFDataProvider::tr("The file exists already.") << "other.edf";
        // The new sidecar is the first file written; the folder is the cause
        // ("<dir>" stands for the test's folder).
        QTest::newRow("save as into a missing folder")
            << saveAs << true << "missing/new.edf"
            << QCoreApplication::translate("FileUtilities", "No file can be created in the folder %1: %2")
                   .arg(QStringLiteral("<dir>/missing"), qt_error_string(ENOENT))
            << "missing/new.edf.settings";
        QTest::newRow("save as without filtered copy") << saveAs << false << "new.edf" << nothing << "";
        QTest::newRow("save without filtered copy") << save << false << "" << nothing << "";
    }
    void saveChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(bool, filtered);
        QFETCH(QString, target);
        QFETCH(QString, outcome);
        QFETCH(QString, named);
        const QString dir = folder(QStringLiteral("nothing-") + QString::fromLatin1(QTest::currentDataTag())
                                                                    .replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record, filtered);
        QVERIFY(experiment);
        QVERIFY(analysistest::writeAll(dir + QStringLiteral("/other.edf"), "a file of someone else"));
        outcome.replace(QStringLiteral("<dir>"), QDir::toNativeSeparators(dir));
        const auto before = krtest::folderSnapshot(dir);
        m_boxAnswer = button;
        m_dialog.answer = target.isEmpty() ? QString() : dir + QLatin1Char('/') + target;

        QCOMPARE(RecordPageActions::saveRecordChanges(nullptr, record, experiment.get()), QString());
        const QString question = pageText("Нажмите 'Сохранить', чтобы внести изменения в открытый файл\n"
                                          "(все данные этого файла будут безвозвратно перезаписаны)\n\n"
                                          "Нажмите 'Сохранить как' для выбора нового имени файла");
        if (!filtered) {
            // Nothing to save: no question, no save dialog, no error.
            QCOMPARE(m_messages, QStringList{outcome});
            QCOMPARE(m_dialog.calls, 0);
        } else if (outcome.isEmpty()) {
            QCOMPARE(m_messages, QStringList{question});
        } else {
            QCOMPARE(m_messages.size(), 2);
            QCOMPARE(m_messages.first(), question);
            QCOMPARE(m_messages.last(), pageText("Ошибка сохранения") + QStringLiteral(":\n") +
                                            QDir::toNativeSeparators(dir + QLatin1Char('/') + named) +
                                            QStringLiteral("\n") + outcome);
        }
        QCOMPARE(krtest::folderSnapshot(dir), before);
        QVERIFY(m_launcher.opened.isEmpty());
        // The record stays open as it was.
        QCOMPARE(experiment->dataProvider()->path(), record);
        QCOMPARE(experiment->getFilepath(), record + QStringLiteral(".settings"));
        QCOMPARE(experiment->dataProvider()->isFiltered(), filtered);
    }

    // "Save" and "Save as" change the record (or make the new file) and its
    // sidecar together or not at all. When the sidecar cannot be written (an
    // immutable sidecar, a file-size limit below its size, a folder that
    // cannot be written), the folder stays byte for byte as it was (no new
    // file, no new sidecar), the user is told which file and why, and the
    // record stays open with its filtered copy: once the fault is gone the
    // same save succeeds.
    void saveSidecarNotWritten_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::newRow("save, immutable sidecar") << false << "immutable" << EPERM;
        QTest::newRow("save, file-size limit") << false << "limit" << EFBIG;
        QTest::newRow("save, folder not writable") << false << "folder" << EACCES;
        QTest::newRow("save as, immutable sidecar at the new name") << true << "immutable" << EPERM;
        QTest::newRow("save as, file-size limit") << true << "limit" << EFBIG;
    }
    void saveSidecarNotWritten()
    {
        QFETCH(bool, saveAs);
        QFETCH(QString, fault);
        QFETCH(int, code);
        const QString dir = folder(QStringLiteral("sidecar-") + QString::fromLatin1(QTest::currentDataTag())
                                                                     .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                                     .remove(QLatin1Char(',')));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        // The sidecar as the model holds it (peaks and segments), before the save.
        experiment->saveRRDataAndSegments();
        const QString target = dir + QStringLiteral("/rec-filtered.edf");
        const QString saved = saveAs ? target : record;
        const QString sidecar = saved + QStringLiteral(".settings");
        if (saveAs && fault == QLatin1String("immutable"))
            QVERIFY(analysistest::writeAll(sidecar, "a sidecar left behind"));
        const QString copy = experiment->dataProvider()->copyPath();
        const QByteArray copyHash = analysistest::sha256(copy);
        const auto before = krtest::folderSnapshot(dir);
        m_boxAnswer = saveAs ? pageText("Save as") : pageText("Save");
        m_dialog.answer = saveAs ? target : QString();

        QString result;
        {
            std::unique_ptr<krtest::FileSizeLimit> limit;
            std::unique_ptr<krtest::ObeyFilePermissions> obey;
            auto undo = qScopeGuard([&] {
                obey.reset();
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                krtest::setImmutable(sidecar, false);
            });
            if (fault == QLatin1String("immutable")) {
                if (!krtest::setImmutable(sidecar, true))
                    QSKIP("immutable files are not available here");
            } else if (fault == QLatin1String("limit")) {
                limit = std::make_unique<krtest::FileSizeLimit>(QFileInfo(record + ".settings").size() / 2);
                QVERIFY(limit->isActive());
            } else {
                obey = std::make_unique<krtest::ObeyFilePermissions>();
                QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
            }
            result = RecordPageActions::saveRecordChanges(nullptr, record, experiment.get());
        }
        QCOMPARE(result, QString());
        QCOMPARE(krtest::folderSnapshot(dir), before);
        QVERIFY(m_messages.size() >= 2);
        const QString told = m_messages.last();
        QVERIFY2(told.startsWith(pageText("Ошибка сохранения") + QStringLiteral(":\n") +
                                 QDir::toNativeSeparators(sidecar) + QStringLiteral("\n")),
                 qPrintable(told));
        QVERIFY2(told.contains(QString::fromLocal8Bit(std::strerror(code))), qPrintable(told));
        QVERIFY(m_launcher.opened.isEmpty());
        QCOMPARE(experiment->dataProvider()->path(), record);
        QCOMPARE(experiment->dataProvider()->copyPath(), copy);
        QCOMPARE(experiment->getFilepath(), record + QStringLiteral(".settings"));
        QCOMPARE(experiment->getHPF(), 0.5f);

        if (saveAs && fault == QLatin1String("immutable"))
            QVERIFY(QFile::remove(sidecar));
        QCOMPARE(RecordPageActions::saveRecordChanges(nullptr, record, experiment.get()), saved);
        QCOMPARE(analysistest::sha256(saved), copyHash);
        for (const char *key : {"HPF", "LPF", "BSF"})
            QCOMPARE(sidecarValue(saved, QLatin1String(key)), QStringLiteral("0"));
        QCOMPARE(sidecarValue(saved, QStringLiteral("Scale")), QStringLiteral("1"));
        QVERIFY(sidecarValue(saved, QStringLiteral("RRData")).count(QLatin1Char('\n')) == 11);
    }

    // "Save" on records set up as users set them up: the saved record keeps
    // the record's mode and access control list, its sidecar the sidecar's
    // (a colleague outside the list reads neither); through a link the file
    // it leads to is written and the link stays; a 240-byte name is saved
    // like any other. A record or sidecar that the user protected (0444) is
    // not replaced, also for the superuser: the message says which file and
    // why, nothing changes and the record stays open filtered. After a save
    // nothing is left beside the files, and the record opens filtered once.
    void saveOnFileSetUps_data()
    {
        using krtest::FileSetup;
        QTest::addColumn<int>("recordSetup");
        QTest::addColumn<int>("sidecarSetup");
        QTest::addColumn<QString>("refused"); // "record", "sidecar" or ""
        QTest::newRow("0600") << int(FileSetup::Private) << int(FileSetup::Private) << "";
        QTest::newRow("0664") << int(FileSetup::Shared) << int(FileSetup::Shared) << "";
        QTest::newRow("record a link") << int(FileSetup::Link) << int(FileSetup::Private) << "";
        QTest::newRow("sidecar a link") << int(FileSetup::Private) << int(FileSetup::Link) << "";
        QTest::newRow("record read-only") << int(FileSetup::ReadOnly) << int(FileSetup::Private) << "record";
        QTest::newRow("sidecar read-only") << int(FileSetup::Shared) << int(FileSetup::ReadOnly) << "sidecar";
        QTest::newRow("240-byte name") << int(FileSetup::LongName) << int(FileSetup::Private) << "";
        QTest::newRow("ACL u:1001:r, group none") << int(FileSetup::AclUser) << int(FileSetup::AclUser) << "";
        QTest::newRow("ACL masked") << int(FileSetup::AclMasked) << int(FileSetup::AclMasked) << "";
    }
    void saveOnFileSetUps()
    {
        QFETCH(int, recordSetup);
        QFETCH(int, sidecarSetup);
        QFETCH(QString, refused);
        const QString base =
            folder(QStringLiteral("setups-") +
                   QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString dir = base + QStringLiteral("/records");
        const QString plain = base + QStringLiteral("/plain.edf");
        QVERIFY(analysistest::writeSyntheticRecord(plain, 250, 10, 2));
        const QByteArray recorded = analysistest::readAll(plain);
        QVERIFY(QFile::remove(plain));
        const krtest::SetUpFile record(krtest::FileSetup(recordSetup), dir, QStringLiteral("rec.edf"), recorded);
        const krtest::SetUpFile sidecar(krtest::FileSetup(sidecarSetup), dir,
                                        QFileInfo(record.path).fileName() + QStringLiteral(".settings"),
                                        sidecarText(true));
        KR_VERIFY_SETUP(record);
        KR_VERIFY_SETUP(sidecar);

        auto experiment = std::make_unique<Experiment>(record.path);
        experiment->reload();
        EDFDataProvider *provider = experiment->dataProvider();
        QVERIFY2(!provider->copyPath().isEmpty(), "the filtered copy was not made");
        const QList<QList<float>> filtered = samplesOf(provider);
        const QByteArray copy = analysistest::readAll(provider->copyPath());
        const auto before = krtest::folderSnapshot(base);
        m_boxAnswer = pageText("Save");

        const QString saved = RecordPageActions::saveRecordChanges(nullptr, record.path, experiment.get());
        if (!refused.isEmpty()) {
            const krtest::SetUpFile &file = refused == QLatin1String("record") ? record : sidecar;
            QCOMPARE(saved, QString());
            QCOMPARE(m_messages.size(), 2);
            QCOMPARE(m_messages.last(), pageText("Ошибка сохранения") + QStringLiteral(":\n") +
                                            QDir::toNativeSeparators(file.path) + QStringLiteral("\n") +
                                            QCoreApplication::translate("FileUtilities", "The file %1 is read-only.")
                                                .arg(QDir::toNativeSeparators(file.real())));
            QCOMPARE(krtest::folderSnapshot(base), before);
            record.verifyWritten(recorded);
            sidecar.verifyWritten(sidecarText(true));
            QCOMPARE(provider->path(), record.path);
            QVERIFY(provider->isFiltered());
            QCOMPARE(samplesOf(provider), filtered);
            // Released, the model cannot keep its peaks in a read-only
            // sidecar either; the page tells so from the event loop.
            experiment.reset();
            QCoreApplication::processEvents();
            return;
        }
        QCOMPARE(saved, record.path);
        QCOMPARE(m_messages.size(), 1);
        record.verifyWritten(copy);
        // The page releases the model and opens the saved file.
        experiment.reset();
        sidecar.verifyAccess();
        record.verifyReaders();
        sidecar.verifyReaders();
        for (const char *key : {"HPF", "LPF", "BSF"})
            QCOMPARE(sidecarValue(record.path, QLatin1String(key)), QStringLiteral("0"));
        QCOMPARE(sidecarValue(record.path, QStringLiteral("Scale")), QStringLiteral("1"));
        QCOMPARE(sidecarValue(record.path, QStringLiteral("RRData")).count(QLatin1Char('\n')), 11);

        Experiment reopened(record.path);
        reopened.reload();
        QVERIFY(!reopened.dataProvider()->isFiltered());
        QCOMPARE(samplesOf(reopened.dataProvider()), filtered);
        const QStringList expected{QFileInfo(record.path).fileName(), QFileInfo(sidecar.path).fileName()};
        QCOMPARE(namesIn(dir), expected);
        // The folder the link leads to holds the linked file only.
        const QString linked = record.setup == krtest::FileSetup::Link    ? record.real()
                               : sidecar.setup == krtest::FileSetup::Link ? sidecar.real()
                                                                          : QString();
        if (!linked.isEmpty())
            QCOMPARE(namesIn(QFileInfo(linked).absolutePath()), QStringList{QFileInfo(linked).fileName()});
    }

    // "Save as" of a private or group-shared record: the new file is no more
    // readable than the record, its sidecar no more than the record's
    // sidecar (both writable by their owner); on another file system too,
    // where the new file is written beside its place and then takes its name.
    // Nothing else is left in either folder, and the new file opens filtered
    // once.
    void saveAsKeepsModes_data()
    {
        QTest::addColumn<int>("recordMode");
        QTest::addColumn<int>("sidecarMode");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("0600") << 0600 << 0600 << false;
        QTest::newRow("0664, sidecar 0640") << 0664 << 0640 << false;
        QTest::newRow("0600, another file system") << 0600 << 0600 << true;
    }
    void saveAsKeepsModes()
    {
        QFETCH(int, recordMode);
        QFETCH(int, sidecarMode);
        QFETCH(bool, otherFileSystem);
        const QString tag = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('-'))
                                .remove(QLatin1Char(','));
        std::unique_ptr<QTemporaryDir> elsewhere;
        QString newDir = folder(QStringLiteral("modes-new-") + tag);
        if (otherFileSystem) {
            elsewhere = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kr-saveas-XXXXXX"));
            struct stat here
            {
            }, there{};
            if (!elsewhere->isValid() || ::stat(QFile::encodeName(m_dir.path()).constData(), &here) != 0 ||
                ::stat(QFile::encodeName(elsewhere->path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
                QSKIP("no second file system here");
            newDir = elsewhere->path();
        }
        const QString dir = folder(QStringLiteral("modes-") + tag);
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        QVERIFY(::chmod(QFile::encodeName(record).constData(), mode_t(recordMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(record + ".settings").constData(), mode_t(sidecarMode)) == 0);
        // The copy is made again with the record's mode.
        experiment->setHPF(1.0f);
        const QList<QList<float>> filtered = samplesOf(experiment->dataProvider());
        const QByteArray copy = analysistest::readAll(experiment->dataProvider()->copyPath());
        const QByteArray recorded = analysistest::readAll(record);
        const QString target = newDir + QStringLiteral("/saved.edf");
        m_dialog.answer = target;
        m_boxAnswer = pageText("Save as");

        QCOMPARE(RecordPageActions::saveRecordChanges(nullptr, record, experiment.get()), target);
        QCOMPARE(m_messages.size(), 1);
        experiment.reset();
        QCOMPARE(analysistest::readAll(target), copy);
        QCOMPARE(analysistest::readAll(record), recorded);
        QCOMPARE(QString::number(krtest::modeOf(target), 8), QString::number(recordMode, 8));
        QCOMPARE(QString::number(krtest::modeOf(target + ".settings"), 8), QString::number(sidecarMode, 8));
        QCOMPARE(QString::number(krtest::modeOf(record), 8), QString::number(recordMode, 8));
        QCOMPARE(sidecarValue(target, QStringLiteral("HPF")), QStringLiteral("0"));
        QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("1"));
        QCOMPARE(namesIn(dir), (QStringList{"rec.edf", "rec.edf.settings"}));
        QCOMPARE(namesIn(newDir), (QStringList{"saved.edf", "saved.edf.settings"}));

        Experiment reopened(target);
        reopened.reload();
        QVERIFY(!reopened.dataProvider()->isFiltered());
        QCOMPARE(samplesOf(reopened.dataProvider()), filtered);
    }

    // "Save" and "Save as" killed before each rename they make: the record
    // reopens filtered once, either as it was with its filters pending, or
    // filtered with no filter pending; the next writes of its files remove
    // what the killed save left beside it. The new file of "Save as" never
    // exists without its sidecar. The last run is not killed (it makes no
    // further rename) and saves.
    void saveKilledBeforeEachRename_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("save") << true;
        QTest::newRow("save as") << false;
    }
    void saveKilledBeforeEachRename()
    {
        QFETCH(bool, inPlace);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-");
        const QString dir = folder(QStringLiteral("killed-") + name);
        const QString newDir = folder(QStringLiteral("killed-new-") + name);
        const QString record = dir + QStringLiteral("/rec.edf");
        const QString target = inPlace ? QString() : newDir + QStringLiteral("/new.edf");
        const QString saved = inPlace ? record : target;
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 10, 2));
        const QByteArray recorded = analysistest::readAll(record);
        QList<QList<float>> filtered;
        {
            EDFDataProvider once(record);
            once.applyFilters(0.5, 40, 0, 2);
            filtered = samplesOf(&once);
        }
        QCOMPARE(filtered.size(), 2);

        int kills = 0;
        for (int renameNumber = 1; renameNumber < 10; ++renameNumber) {
            QVERIFY(analysistest::writeAll(record, recorded));
            QVERIFY(analysistest::writeAll(record + QStringLiteral(".settings"), sidecarText(true)));
            QFile::remove(target);
            QFile::remove(target + QStringLiteral(".settings"));
            // The save as the page makes it, without the page: the model
            // filters, the provider saves the copy with the new sidecar. The
            // child ends without releasing the model (the page would open
            // the saved file afresh).
            const bool killed = krtest::killedBeforeRename(
                [&] {
                    auto *experiment = new Experiment(record);
                    experiment->reload();
                    experiment->dataProvider()->saveChanges(
                        target, nullptr, RecordPageActions::saveCompanion(experiment, saved, !inPlace, record));
                },
                renameNumber);
            kills += killed ? 1 : 0;
            const QString step = QStringLiteral("killed before rename %1").arg(renameNumber);
            // The record under its name at every step, before anything opens
            // it (the records tree lists only what is there).
            QVERIFY2(QFileInfo::exists(record), qPrintable(step));
            // The new file never without its sidecar.
            if (!inPlace && QFileInfo::exists(target))
                QVERIFY2(QFileInfo::exists(target + QStringLiteral(".settings")), qPrintable(step));
            bool pending = false;
            {
                Experiment reopened(record);
                reopened.reload();
                pending = reopened.dataProvider()->isFiltered();
                QVERIFY2(samplesOf(reopened.dataProvider()) == filtered, qPrintable(step));
                if (pending) {
                    // The original with its filters pending, read through the
                    // reopened model's own copy.
                    QVERIFY2(analysistest::readAll(record) == recorded, qPrintable(step));
                    QCOMPARE(reopened.getHPF(), 0.5f);
                } else {
                    QVERIFY2(inPlace, qPrintable(step));
                    QCOMPARE(reopened.getHPF(), 0.0f);
                    QCOMPARE(reopened.getScale(), 1.0f);
                }
            }
            // The sidecar the released model wrote holds one state, and
            // nothing of the killed save is left.
            QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), pending ? QStringLiteral("0.5") : QStringLiteral("0"));
            QVERIFY2(!analysistest::readAll(record + QStringLiteral(".settings")).contains("RecordStates"),
                     qPrintable(step));
            QCOMPARE(namesIn(dir), (QStringList{QStringLiteral("rec.edf"), QStringLiteral("rec.edf.settings")}));
            if (!inPlace && QFileInfo::exists(target)) {
                Experiment opened(target);
                opened.reload();
                QVERIFY2(!opened.dataProvider()->isFiltered(), qPrintable(step));
                QVERIFY2(samplesOf(opened.dataProvider()) == filtered, qPrintable(step));
            }
            if (!killed) {
                // The save went through: the next one finds nothing left.
                QVERIFY(QFileInfo::exists(saved));
                QCOMPARE(namesIn(inPlace ? dir : newDir),
                         (QStringList{QFileInfo(saved).fileName(), QFileInfo(saved).fileName() + ".settings"}));
                break;
            }
        }
        // The sidecar with both states, the record's replacement and the
        // sidecar with the saved state for "Save"; the sidecar and the new
        // file for "Save as".
        QCOMPARE(kills, inPlace ? 3 : 2);
    }

    // The text data file beside the record: revealed in the file manager,
    // and converted back it gives the record's samples within one 16-bit step.
    void textDataExport()
    {
        const QString dir = folder(QStringLiteral("tdf"));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        const QString target = folder(QStringLiteral("tdf/out")) + QStringLiteral("/exported.tdf");
        m_dialog.answer = target;
        RecordPageActions::exportToTdf(nullptr, record, experiment.get());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(m_launcher.revealed, QStringList{QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)});
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"exported.tdf"});

        // The page's model holds the record open; the reader below needs it closed.
        experiment.reset();
        const QString back = dir + QStringLiteral("/out/back.edf");
        QVERIFY(TDFConverter::convertTDFToEDF(target, back, 1.0));
        EDFReader recorded(record);
        EDFReader converted(back);
        QVERIFY(recorded.open() && converted.open());
        QCOMPARE(converted.channelCount(), 2);
        QCOMPARE(converted.samplingRate(), 250.0f);
        QCOMPARE(converted.samplesInFile(), recorded.samplesInFile());
        for (unsigned c = 0; c < 2; ++c) {
            const QList<double> a = recorded.getChannelData(c, 0, recorded.samplesInFile());
            const QList<double> b = converted.getChannelData(c, 0, converted.samplesInFile());
            QCOMPARE(a.size(), b.size());
            for (int k = 0; k < a.size(); ++k)
                QVERIFY2(std::abs(a[k] - b[k]) <= 1.0,
                         qPrintable(QStringLiteral("channel %1 sample %2: %3, %4").arg(c).arg(k).arg(a[k]).arg(b[k])));
        }
    }

    // A conversion on a full disk (a file-size limit below the file's size,
    // early in the file or near its end) is reported with the record, the
    // file that could not be written and why; a file already at the target
    // survives, no part is left, nothing is revealed.
    void textDataExportFails_data()
    {
        QTest::addColumn<int>("shortOfTheEnd"); // bytes below the whole file's size; 0: a limit of 2000 bytes
        QTest::newRow("early in the file") << 0;
        QTest::newRow("near the end") << 100;
    }
    void textDataExportFails()
    {
        QFETCH(int, shortOfTheEnd);
        const QString dir = folder(QStringLiteral("tdf-full-%1").arg(shortOfTheEnd));
        const QString record = dir + QStringLiteral("/rec.edf");
        auto experiment = openRecord(record);
        QVERIFY(experiment);
        const QString probe = dir + QStringLiteral("/probe.tdf");
        m_dialog.answer = probe;
        RecordPageActions::exportToTdf(nullptr, record, experiment.get());
        const qint64 size = QFileInfo(probe).size();
        QVERIFY(QFile::remove(probe));
        QVERIFY(m_messages.isEmpty());
        m_launcher.revealed.clear();

        const QString target = dir + QStringLiteral("/earlier.tdf");
        QVERIFY(analysistest::writeAll(target, "an earlier export"));
        const auto before = krtest::folderSnapshot(dir);
        m_dialog.answer = target;
        {
            krtest::FileSizeLimit full(shortOfTheEnd == 0 ? 2000 : size - shortOfTheEnd);
            QVERIFY(full.isActive());
            RecordPageActions::exportToTdf(nullptr, record, experiment.get());
        }
        QCOMPARE(m_messages,
                 QStringList{pageText("Error converting EDF to TDF") + QStringLiteral(":\r\n") + record +
                             QStringLiteral("\r\n") + QDir::toNativeSeparators(target) + QStringLiteral(":\r\n") +
                             QString::fromLocal8Bit(std::strerror(EFBIG))});
        QCOMPARE(krtest::folderSnapshot(dir), before);
        QVERIFY(m_launcher.revealed.isEmpty() && m_launcher.opened.isEmpty());

        // Without an open record nothing happens at all.
        m_messages.clear();
        RecordPageActions::exportToTdf(nullptr, record, nullptr);
        RecordPageActions::exportToTdf(nullptr, QString(), experiment.get());
        QCOMPARE(m_dialog.calls, 2);
        QVERIFY(m_messages.isEmpty());
    }

    // The settings the page's Poincaré plot and RR export write through:
    // bounded, stored, signalled and saved once per change; an equal value
    // does nothing.
    void settingsSetters_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("start"); // stored first when valid
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        const QVariant none;
        QTest::newRow("max BPM above the range") << "PoincareMaxBpm" << none << QVariant(2500.0) << QVariant(2000.0);
        QTest::newRow("max BPM inside") << "PoincareMaxBpm" << none << QVariant(180.5) << QVariant(180.5);
        QTest::newRow("min BPM below the range") << "PoincareMinBpm" << QVariant(30.0) << QVariant(-5.0)
                                                 << QVariant(0.0);
        QTest::newRow("min BPM inside") << "PoincareMinBpm" << none << QVariant(40.0) << QVariant(40.0);
        QTest::newRow("auto scale off") << "AutoPoincareScale" << none << QVariant(false) << QVariant(false);
        QTest::newRow("export format") << "ExportRRFormat" << none << QVariant("CSV") << QVariant("CSV");
        QTest::newRow("export format, other case")
            << "ExportRRFormat" << none << QVariant("xlsx") << QVariant("xlsx");
    }
    void settingsSetters()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, start);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        const QString file = folder(QStringLiteral("settings")) + QStringLiteral("/Settings.xml");
        QFile::remove(file);
        BaseCorvaneSettings::settingsFilePath = file;
        CorvaneSettings settings;
        const std::function<void(const QVariant &)> set = [&](const QVariant &v) {
            if (property == QLatin1String("PoincareMaxBpm"))
                settings.setPoincareMaxBpm(v.toDouble());
            else if (property == QLatin1String("PoincareMinBpm"))
                settings.setPoincareMinBpm(v.toDouble());
            else if (property == QLatin1String("AutoPoincareScale"))
                settings.setAutoPoincareScale(v.toBool());
            else
                settings.setExportRRFormat(v.toString());
        };
        if (start.isValid())
            set(start);
        const QMetaProperty meta =
            settings.metaObject()->property(settings.metaObject()->indexOfProperty(property.toLatin1()));
        QVERIFY(meta.isValid() && meta.hasNotifySignal());
        QSignalSpy changed(&settings, QByteArray('2' + meta.notifySignal().methodSignature()).constData());
        QSignalSpy named(&settings, &AbstractSettings::propertyChanged);
        QSignalSpy saved(&settings, &KRSettings::saved);

        set(value);
        QCOMPARE(meta.read(&settings), stored);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first(), stored);
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first().first().toString(), property);
        QCOMPARE(saved.size(), 1);
        {
            CorvaneSettings read;
            QVERIFY(read.reload());
            QCOMPARE(meta.read(&read), stored);
        }

        // The same value again (after bounding): nothing.
        const QByteArray file1 = analysistest::sha256(file);
        set(value);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(named.size(), 1);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(analysistest::sha256(file), file1);
    }

    // The "save changes" question: warning icon, the page as parent, the
    // buttons Save, Save as and Cancel in this order.
    void saveQuestionScreenshot()
    {
        const QString dir = folder(QStringLiteral("question"));
        auto experiment = openRecord(dir + QStringLiteral("/rec.edf"));
        QVERIFY(experiment);
        QWidget page;
        bool checked = false;
        m_onBox = [&](QMessageBox *box) {
            checked = true;
            QCOMPARE(box->windowTitle(), pageText("Сохранение изменений"));
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->parentWidget(), &page);
            QList<QAbstractButton *> buttons = box->buttons();
            QCOMPARE(buttons.size(), 3);
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
            QCOMPARE(buttons[0]->text(), pageText("Save"));
            QCOMPARE(buttons[1]->text(), pageText("Save as"));
            QCOMPARE(buttons[2]->text(), QCoreApplication::translate("Generic", "Cancel"));
            QCOMPARE(box->buttonRole(buttons[0]), QMessageBox::AcceptRole);
            QCOMPARE(box->buttonRole(buttons[1]), QMessageBox::AcceptRole);
            QCOMPARE(box->buttonRole(buttons[2]), QMessageBox::RejectRole);
            QVERIFY(krtest::saveScreenshots(box, QStringLiteral("record-save-changes-box")));
        };
        QCOMPARE(RecordPageActions::saveRecordChanges(&page, experiment->recordPath(), experiment.get()), QString());
        QVERIFY(checked);
    }
};

KR_TEST_MAIN(TestRecordExports)
#include "tst_recordexports.moc"
