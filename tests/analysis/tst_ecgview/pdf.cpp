/*
 * Checks the ECG view's signal PDF export, then saves screenshots of the view, its menu and the
 * scale controls. The save dialog is replaced through UserDialogs::setSaveFileName. Message boxes
 * land in m_messages through the answerer set in init, and opened files land in m_launcher.opened,
 * so each test checks the file on disk, the messages and what was opened. Reading a PDF back uses
 * graphtest's poppler-based helpers; without them exportPdf skips and the screenshots leave out
 * their PDF part.
 */
#include "EcgViewTest.h"

using namespace ecgtest;

void TestEcgView::proposedPdfName_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("proposal");
    // Only the final extension is replaced with -signal.pdf, in any case: .edf, .EDF and .bdf all
    // give the same proposal.
    QTest::newRow("edf") << "/data/rec.edf" << "/data/rec-signal.pdf";
    QTest::newRow("upper-case EDF") << "/data/rec.EDF" << "/data/rec-signal.pdf";
    QTest::newRow("bdf") << "/data/rec.bdf" << "/data/rec-signal.pdf";
    // Every dot but the last belongs to the base name and is kept.
    QTest::newRow("dotted base name") << "/data/2024.03.01-10.15.30.123.edf"
                                      << "/data/2024.03.01-10.15.30.123-signal.pdf";
}

void TestEcgView::proposedPdfName()
{
    QFETCH(QString, record);
    QFETCH(QString, proposal);
    QCOMPARE(ECGGraphic::proposedPdfPath(record), proposal);
}

void TestEcgView::exportPdf()
{
    // pdfPages, pdfInfo, pdfText and pdfPage read the file through poppler-utils, so without them
    // nothing here can be checked.
    if (!graphtest::havePdfTools())
        QSKIP("poppler-utils are not installed");
    auto o = openRecord(m_dir.path(), 250, 12);
    QVERIFY(o);
    // proposed captures the starting path handed to the dialog. The stub answers only for a *.pdf
    // filter, so a wrong filter would look like a cancel.
    QString proposed;
    const QString target = m_dir.filePath(QStringLiteral("out/ecg-250-signal.pdf"));
    QDir().mkpath(QFileInfo(target).path());
    UserDialogs::setSaveFileName([&](QWidget *, const QString &, const QString &dir, const QString &filter,
                                     QString *, QFileDialog::Options) {
        proposed = dir;
        return filter == QLatin1String("*.pdf") ? target : QString();
    });
    o->view->exportPdf(o->path);
    // The dialog was offered the name that proposedPdfPath gives for the record.
    QCOMPARE(proposed, ECGGraphic::proposedPdfPath(o->path));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    // A successful export opens the written file exactly once.
    QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));

    // A second writer prepared by setUpPdfWriter gives the print plan, so page count and geometry
    // can be predicted and compared with the exported file.
    QPdfWriter printer(m_dir.filePath(QStringLiteral("plan.pdf")));
    ECGGraphic::setUpPdfWriter(printer);
    const GeneralDataGraphic::PrintPlan plan = o->graph()->printPlan(&printer);
    // 12 s at 250 Hz is 3000 samples, and the plan covers all of them.
    QCOMPARE(plan.samples, qint64(12 * 250));
    QCOMPARE(graphtest::pdfPages(target), int(plan.pages));
    // 842 × 595 pt is A4 in landscape.
    QVERIFY(graphtest::pdfInfo(target, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts")));
    const QString text = graphtest::pdfText(target);
    QVERIFY2(text.contains(QStringLiteral("50.00мкВ/мм")), qPrintable(text.left(300)));
    // 00:11 marks the start of the record's last second.
    QVERIFY(text.contains(QStringLiteral("00:05")));
    QVERIFY(text.contains(QStringLiteral("00:11")));
    QVERIFY(text.contains(QStringLiteral("ECG2")));

    // Page 1: the curve in both channel bands; the last page: the record's last second.
    const auto curveRows = [](const QImage &page, int fromX, int toX) {
        // Collects each pixel row that has, between fromX and toX, a pixel whose blue exceeds its
        // red by more than 50 (taken as curve colour). One hit per row is enough, so the scan
        // breaks early.
        QList<int> rows;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = fromX; x < toX; ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.blue() - c.red() > 50) {
                    rows << y;
                    break;
                }
            }
        }
        return rows;
    };
    // The page is rasterised at 300 dpi, so the paint rectangle is taken in 300 dpi pixels too.
    // The plan's margin is then added to reach the graph's top-left corner.
    const QRect paint = printer.pageLayout().paintRectPixels(300);
    const int left = paint.left() + plan.margin;
    const int top = paint.top() + plan.margin;
    const QImage first = graphtest::pdfPage(target, 1, 300);
    const QList<int> rows = curveRows(first, left, left + plan.width);
    // The two channels split the plan height into halves. Each half must hold a curve row strictly
    // inside its bounds.
    const int band = plan.height / 2;
    const auto inBand = [&](int channel) {
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](int y) { return y > top + channel * band && y < top + (channel + 1) * band; });
    };
    QVERIFY(inBand(0));
    QVERIFY(inBand(1));
    const QImage last = graphtest::pdfPage(target, int(plan.pages), 300);
    // These are the samples left for the last page. With 3000 samples and, say, 1250 per page over
    // 3 pages, that is 3000 − 2·1250 = 500, and the last one is drawn at left + 499·pxPerSample.
    const qint64 onLast = plan.samples - (plan.pages - 1) * plan.samplesPerPage;
    const int end = left + int((onLast - 1) * plan.pxPerSample);
    // The curve reaches that x within 3 px before it, and nothing curve-coloured appears from 3 px
    // after it to the graph's right edge.
    QVERIFY(!curveRows(last, end - 3, end + 1).isEmpty());
    QVERIFY(curveRows(last, end + 3, left + plan.width).isEmpty());
}

void TestEcgView::exportPdfRefusesTheRecordsFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onDisk");
    // Each row names a file beside the record that the export must refuse; onDisk decides whether
    // it exists first. The refusal holds in another case and for a file not yet written.
    QTest::newRow("the record") << "ecg-250.edf" << true;
    QTest::newRow("the log, other case") << "ECG-250.LOG" << false;
    QTest::newRow("its sidecar") << "ecg-250.edf.settings" << true;
    QTest::newRow("the raw data") << "ecg-250.raw.bdf" << true;
    QTest::newRow("the text data") << "ecg-250.tdf" << true;
    QTest::newRow("the recording log") << "ecg-250.log" << true;
    QTest::newRow("the computed values") << "ecg-250.cnd" << true;
    QTest::newRow("the raw data, not written yet") << "ecg-250.raw.bdf" << false;
}

void TestEcgView::exportPdfRefusesTheRecordsFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, onDisk);
    auto o = openRecord(m_dir.path(), 250, 5);
    QVERIFY(o);
    const QString target = QFileInfo(o->path).dir().filePath(name);
    // Only missing files are created, with known contents, so the hashes before and after prove
    // they were not touched.
    if (onDisk && !QFile::exists(target)) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("recorded data");
    }
    const QByteArray before = fileHash(target);
    UserDialogs::setSaveFileName(
        [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
            return target;
        });
    o->view->exportPdf(o->path);
    // Exactly one message appears, naming the refused path in native separators, and nothing is
    // opened.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains(QDir::toNativeSeparators(target)));
    QVERIFY(m_launcher.opened.isEmpty());
    // A file absent before is still absent: the refusal creates nothing.
    QCOMPARE(QFile::exists(target), onDisk);
    QCOMPARE(fileHash(target), before);
    // Files this row may have added are removed, so later rows and tests in the same folder start
    // without them.
    for (const char *suffix : {".raw.bdf", ".tdf", ".log", ".cnd"})
        QFile::remove(QFileInfo(o->path).dir().filePath(QStringLiteral("ecg-250") + QLatin1String(suffix)));
}

void TestEcgView::exportPdfNotWritten()
{
    auto o = openRecord(m_dir.path(), 250, 5);
    QVERIFY(o);
    // A folder stands where the file should go.
    const QString target = m_dir.filePath(QStringLiteral("taken.pdf"));
    // A directory stands at the PDF's path, so the write must fail.
    QVERIFY(QDir().mkpath(target));
    UserDialogs::setSaveFileName(
        [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
            return target;
        });
    o->view->exportPdf(o->path);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains(QDir::toNativeSeparators(target)));
    QVERIFY(m_launcher.opened.isEmpty());
    // The directory survives the failed write.
    QVERIFY(QFileInfo(target).isDir());

    // Cancelled: nothing at all.
    m_messages.clear();
    UserDialogs::setSaveFileName(
        [](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
            return QString();
        });
    // An empty answer from the dialog counts as a cancel: no message, nothing opened.
    o->view->exportPdf(o->path);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_launcher.opened.isEmpty());
}

void TestEcgView::exportPdfOnAFullDisk()
{
    // A full disk (a file-size limit below the PDF's size) stops the run: the
    // earlier file keeps every byte, no part is left beside it, the message
    // names the file and the reason, and nothing is opened. With room again
    // the whole document is written.
    const QString folder = m_dir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/out")));
    auto o = openRecord(folder, 250, 60);
    QVERIFY(o);
    // A first export to probe.pdf measures the full document's size. That size sets the limit
    // below and is checked against the final file.
    const QString probe = folder + QStringLiteral("/probe.pdf");
    QString answer = probe;
    UserDialogs::setSaveFileName(
        [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
            // answer is captured by reference, so assigning it later redirects the stubbed dialog.
            return answer;
        });
    o->view->exportPdf(o->path);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    const qint64 size = QFileInfo(probe).size();
    QVERIFY(QFile::remove(probe));
    // The probe's launch is cleared, so later checks see only what the failing and retried exports
    // open.
    m_launcher.opened.clear();

    const QString target = folder + QStringLiteral("/out/ecg-250-signal.pdf");
    const QByteArray earlier = "%PDF-1.4 the earlier signal\n%%EOF\n";
    QVERIFY(analysistest::writeAll(target, earlier));
    answer = target;
    {
        // The limit is half the full size, so writing stops partway with EFBIG. The block ends the
        // limit's scope before the retry.
        krtest::FileSizeLimit full(size / 2);
        QVERIFY(full.isActive());
        o->view->exportPdf(o->path);
    }
    // The message is compared whole: the translated text with the native path, a newline, then the
    // system's text for EFBIG.
    QCOMPARE(m_messages, QStringList{QCoreApplication::translate("ECGGraphic", "The PDF file could not be written:\n%1")
                                         .arg(QDir::toNativeSeparators(target)) +
                                     QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(EFBIG))});
    QVERIFY(m_launcher.opened.isEmpty());
    QCOMPARE(analysistest::readAll(target), earlier);
    // Hidden and system files are listed too, which shows no staged or partial file is left beside
    // the earlier one.
    QCOMPARE(QDir(folder + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("ecg-250-signal.pdf")});

    m_messages.clear();
    o->view->exportPdf(o->path);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(target)}));
    // With the limit gone, the retry replaces the earlier file with one of exactly the probe's
    // size, and StagedPdf reports it complete.
    QCOMPARE(QFileInfo(target).size(), size);
    QVERIFY(StagedPdf::isWholeDocument(target));
}

void TestEcgView::exportPdfShowsProgressAndStops()
{
    // An hour of record takes more than a second to print: the progress
    // shows, and cancelling it leaves no half-written file.
    auto o = openRecord(m_dir.path(), 250, 3600);
    QVERIFY(o);
    // 3600 s at 250 Hz is 900000 samples, enough for the progress dialog to advance.
    const QString target = m_dir.filePath(QStringLiteral("stopped.pdf"));
    UserDialogs::setSaveFileName(
        [&](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options) {
            return target;
        });
    bool shown = false;
    QTimer cancel;
    // Every 50 ms the timer looks for a visible progress dialog past 0 and cancels it. shown
    // turning true proves that exportPdf let timers run while it printed.
    connect(&cancel, &QTimer::timeout, this, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(window);
            if (progress && progress->isVisible() && progress->value() > 0) {
                shown = true;
                progress->cancel();
            }
        }
    });
    cancel.start(50);
    o->view->exportPdf(o->path);
    QVERIFY(shown);
    // There is no target and no hidden file named after it. A cancel leaves nothing behind and is
    // not reported as an error.
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".stopped.pdf*")}, QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(m_launcher.opened.isEmpty());
    QVERIFY(m_messages.isEmpty());
}

void TestEcgView::screenshots()
{
    const QString folder = m_dir.filePath(QStringLiteral("mitdb"));
    QDir().mkpath(folder);
    // The MIT-BIH record 100 fixture is written into its own folder, and reload must read 2272
    // peaks from it.
    const QString record = analysistest::mitBih100Record(folder);
    QVERIFY(!record.isEmpty());
    Experiment experiment(record);
    experiment.reload();
    QCOMPARE(experiment.rPeaks().size(), 2272);

    ECGGraphic view;
    // Pixels per mm are fixed as at 96 dpi, whatever the screen the shots are taken on.
    view.graph()->setPxPerMm(kPxPerMm96);
    view.resize(1400, 500);
    view.setData(experiment.dataProvider(), &experiment);
    view.setHighlightedChannel(0);
    view.showRPeaks();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // showRPeak scrolls to peak 5 and selects it, so viewStart moves past 0.
    view.showRPeak(5);
    QVERIFY(view.graph()->viewStart() > 0.0);
    QCOMPARE(view.graph()->selectedMarker(), 5);
    QVERIFY(krtest::saveScreenshots(&view, QStringLiteral("ecgview-mitbih")));

    // Alt held over the graph: the hint to add a peak.
    GeneralDataGraphic *graph = view.graph();
    const int peakX = graph->sampleToX(graph->markerSample(6));
    // The pointer sits halfway between markers 6 and 7, off both peaks, where Alt means adding a
    // peak.
    const int x = (peakX + graph->sampleToX(graph->markerSample(7))) / 2;
    QCursor::setPos(graph->mapToGlobal(QPoint(x, 180)));
    QTest::keyPress(view.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    // drawHover is invoked by name, so the hint is painted now with Alt held rather than on a
    // later mouse move.
    QVERIFY(QMetaObject::invokeMethod(graph, "drawHover"));
    QTest::keyRelease(view.windowHandle(), Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(krtest::saveScreenshots(&view, QStringLiteral("ecgview-mitbih-alt")));

    // The menu over a peak with its move submenu open.
    QCursor::setPos(graph->mapToGlobal(QPoint(peakX, 60)));
    QVERIFY(QMetaObject::invokeMethod(graph, "drawHover"));
    GraphicMenu menu(QPoint(peakX, 60), experiment.dataProvider(), graph, &view);
    menu.popup(graph->mapToGlobal(QPoint(peakX + 2, 60)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QAction *move = findAction(&menu, "Подвинуть этот R-пик");
    QVERIFY(move);
    // Making the move entry active and pressing Right opens its submenu. QTRY_VERIFY waits until
    // it shows.
    menu.setActiveAction(move);
    QTest::keyClick(&menu, Qt::Key_Right);
    QTRY_VERIFY(move->menu()->isVisible());
    QVERIFY(krtest::saveScreenshots(&view, QStringLiteral("ecgview-menu")));
    QVERIFY(krtest::saveScreenshots(&menu, QStringLiteral("graphicmenu")));
    QVERIFY(krtest::saveScreenshots(move->menu(), QStringLiteral("graphicmenu-move")));
    move->menu()->close();
    menu.close();

    // Page 1 of the signal PDF, exported in each theme.
    if (graphtest::havePdfTools()) {
        // One export per theme; each export opens its file, so two launches are counted at the
        // end.
        for (const char *theme : {"light", "dark"}) {
            StyleHelper::Instance()->selectTheme(QLatin1String(theme));
            const QString pdf = m_dir.filePath(QStringLiteral("100-%1-signal.pdf").arg(QLatin1String(theme)));
            UserDialogs::setSaveFileName(
                [&](QWidget *, const QString &, const QString &, const QString &, QString *,
                    QFileDialog::Options) { return pdf; });
            view.exportPdf(record);
            QVERIFY(m_messages.isEmpty());
            const QImage page = graphtest::pdfPage(pdf, 1, 100);
            QVERIFY(!page.isNull());
            QVERIFY(page.save(krtest::screenshotDir() + QStringLiteral("/ecgview-pdf-page1-%1.png")
                                                           .arg(QLatin1String(theme))));
            // The scale text is dark on the paper in either theme.
            const QImage corner = page.copy(0, 0, page.width() / 4, page.height() / 8);
            // In the top-left quarter width and eighth height of page 1 at 100 dpi, more than 20
            // pixels darker than lightness 96 show the scale text is drawn dark.
            int dark = 0;
            for (int y = 0; y < corner.height(); ++y)
                for (int xx = 0; xx < corner.width(); ++xx)
                    dark += corner.pixelColor(xx, y).lightness() < 96;
            QVERIFY2(dark > 20, theme);
        }
        QCOMPARE(m_launcher.opened.size(), 2);
    }

    // The scale controls: the header row and the cog button's menu.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(new GraphicScaleSettingsWidget(settings(), QStringLiteral("VisualXOfflineMMPerSecond"),
                                                     QStringLiteral("VisualYOfflineScaleMKVPerMM"), 0));
    auto *button = new ECGGraphicSettingsButton(settings());
    layout->addWidget(button);
    layout->addStretch();
    row.resize(420, 48);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QVERIFY(krtest::saveScreenshots(&row, QStringLiteral("graphicscale-row")));
    // The cog button's menu pops up just below the button, where a click would place it.
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    QVERIFY(QTest::qWaitForWindowExposed(button->menu()));
    QVERIFY(krtest::saveScreenshots(button->menu(), QStringLiteral("graphicscale-menu")));
    button->menu()->close();
}
