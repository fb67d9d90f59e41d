/*
 * Drives the R-peak edits of an ECG view the way a user makes them: Alt and Ctrl left clicks on
 * the graph, entries of a GraphicMenu built at a point, and the tactile move that waits for the
 * next right click. Each test opens a fresh record with openRecord, watches the view's changed()
 * with a spy, and reads the result back from the sidecar through stored(), so an edit counts only
 * once it is written there. Hashes of the sidecar show that refused edits write nothing, and the
 * graph's selected marker is checked after each edit.
 */
#include "EcgViewTest.h"

using namespace ecgtest;

// The same clicks run at four rates, where one sample spans 8, 4, about 3.9 and about 2 ms, so the
// pixel-to-sample rounding is checked at each.
void TestEcgView::altClickAdds_data() { rateRows({125, 250, 256, 512}); }

void TestEcgView::altClickAdds()
{
    QFETCH(int, rate);
    auto o = openRecord(m_dir.path(), rate);
    QVERIFY(o);
    QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
    GeneralDataGraphic *graph = o->graph();

    // Between two peaks: a new one on the sample under the pointer, selected.
    const int x = (graph->sampleToX(o->peaks[2]) + graph->sampleToX(o->peaks[3])) / 2;
    // The sample is read back from the same x through xToSample, so the expectation shares the
    // view's rounding instead of computing one from the rate.
    const qint64 sample = graph->xToSample(x);
    QTest::mouseClick(graph, Qt::LeftButton, Qt::AltModifier, QPoint(x, 200));
    QCOMPARE(changed.count(), 1);
    QList<qint64> expected = o->peaks;
    // Inserting at index 3 keeps the expected list ascending, since the new sample lies between
    // old peaks 2 and 3.
    expected.insert(3, sample);
    QCOMPARE(o->stored(), expected);
    QCOMPARE(graph->selectedMarker(), 3);
    QCOMPARE(graph->markerSample(3), sample);

    // Again on the same sample: the peak is there already; it stays selected.
    const QByteArray before = o->sidecar();
    // The selection is cleared first, so selectedMarker being 3 afterwards proves that the
    // repeated Alt click selects the existing peak again.
    graph->selectMarker(-1);
    QTest::mouseClick(graph, Qt::LeftButton, Qt::AltModifier, QPoint(x, 200));
    // With changed still at one and an identical hash, a duplicate sample is neither stored twice
    // nor rewritten.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(o->sidecar(), before);
    QCOMPARE(graph->selectedMarker(), 3);

    // Other buttons and modifier sets edit nothing.
    QTest::mouseClick(graph, Qt::RightButton, Qt::AltModifier, QPoint(x + 30, 200));
    // These clicks land 30 px beyond the added peak. Alt with the right button, Alt with Shift and
    // a plain left click must all be refused.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, QPoint(x + 30, 200));
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(x + 30, 200));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(o->sidecar(), before);
}

void TestEcgView::ctrlClickDeletes_data() { rateRows({125, 250, 256, 512}); }

void TestEcgView::ctrlClickDeletes()
{
    QFETCH(int, rate);
    auto o = openRecord(m_dir.path(), rate);
    QVERIFY(o);
    QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
    GeneralDataGraphic *graph = o->graph();
    QList<qint64> expected = o->peaks;

    // Within 4 px of a peak: it goes, the peak before it is selected.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(graph->sampleToX(o->peaks[4]) + 3, 200));
    // A click 3 px off peak 4 is within reach, so peak 4 goes and the selection falls on the peak
    // before it, now index 3. markerCount shows the graph holds as many markers as were stored.
    QCOMPARE(changed.count(), 1);
    expected.removeAt(4);
    QCOMPARE(o->stored(), expected);
    QCOMPARE(graph->selectedMarker(), 3);
    QCOMPARE(graph->markerCount(), expected.size());

    // The first peak: the new first one is selected.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(graph->sampleToX(o->peaks[0]) - 2, 200));
    // o->peaks still holds the original list, so peaks[0] is the first stored peak. With no peak
    // before it, the selection goes to index 0 rather than −1.
    QCOMPARE(changed.count(), 2);
    expected.removeAt(0);
    QCOMPARE(o->stored(), expected);
    QCOMPARE(graph->selectedMarker(), 0);

    // Far from any peak: nothing is deleted, nothing stored, nothing reported.
    const QByteArray before = o->sidecar();
    // Original peaks 6 and 7 are both still stored after original 0 and 4 were deleted, so their
    // midpoint lies between two live markers.
    const int between = (graph->sampleToX(o->peaks[6]) + graph->sampleToX(o->peaks[7])) / 2;
    QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(between, 200));
    // Changed is still at two and the hash is the same: a missed Ctrl click writes nothing.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(o->sidecar(), before);
    QCOMPARE(o->stored(), expected);
}

void TestEcgView::lastPeakDeletedSelectsTheNewLast()
{
    // A 5 s record keeps the list short. The click below lands exactly on the final marker's x.
    auto o = openRecord(m_dir.path(), 250, 5);
    QVERIFY(o);
    GeneralDataGraphic *graph = o->graph();
    const int last = o->peaks.size() - 1;
    QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(graph->sampleToX(o->peaks[last]), 200));
    // One fewer peak is stored, and the selection moves to the new final index, last − 1, not to
    // an index past the end.
    QCOMPARE(o->stored().size(), last);
    QCOMPARE(graph->selectedMarker(), last - 1);
}

void TestEcgView::menuMoves_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("shift");
    // Each row gives a menu entry and the whole samples the peak should move. In the 5 and 10 ms
    // rows, the shift is the milliseconds times the rate over 1000, cut toward zero: 10 ms at 250
    // Hz is 2.5, expected 2; 5 ms at 125 Hz is 0.625, expected 0; 10 ms left at 512 Hz is 5.12,
    // expected −5. The 1 ms rows expect one whole sample at every rate, though at 250 Hz that is
    // only a quarter of a sample.
    QTest::newRow("250 Hz, right 1 ms") << 250 << "Вправо на 1 мс" << 1;
    QTest::newRow("250 Hz, right 5 ms") << 250 << "Вправо на 5 мс" << 1;
    QTest::newRow("250 Hz, right 10 ms") << 250 << "Вправо на 10 мс" << 2;
    QTest::newRow("250 Hz, left 1 ms") << 250 << "Влево на 1 мс" << -1;
    QTest::newRow("250 Hz, left 5 ms") << 250 << "Влево на 5 мс" << -1;
    QTest::newRow("250 Hz, left 10 ms") << 250 << "Влево на 10 мс" << -2;
    QTest::newRow("125 Hz, right 5 ms: less than a sample") << 125 << "Вправо на 5 мс" << 0;
    QTest::newRow("125 Hz, left 5 ms: less than a sample") << 125 << "Влево на 5 мс" << 0;
    QTest::newRow("125 Hz, right 10 ms") << 125 << "Вправо на 10 мс" << 1;
    QTest::newRow("256 Hz, right 1 ms") << 256 << "Вправо на 1 мс" << 1;
    QTest::newRow("256 Hz, left 5 ms") << 256 << "Влево на 5 мс" << -1;
    QTest::newRow("256 Hz, right 10 ms") << 256 << "Вправо на 10 мс" << 2;
    QTest::newRow("512 Hz, right 1 ms") << 512 << "Вправо на 1 мс" << 1;
    QTest::newRow("512 Hz, right 5 ms") << 512 << "Вправо на 5 мс" << 2;
    QTest::newRow("512 Hz, left 10 ms") << 512 << "Влево на 10 мс" << -5;
}

void TestEcgView::menuMoves()
{
    QFETCH(int, rate);
    QFETCH(QString, entry);
    QFETCH(int, shift);
    auto o = openRecord(m_dir.path(), rate);
    QVERIFY(o);
    QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
    const qint64 peak = o->peaks[3];
    // The menu opens 1 px right of peak 3 and still counts as opened on that peak. peakSample
    // confirms it resolved the click to the peak's exact sample.
    GraphicMenu menu(QPoint(o->graph()->sampleToX(peak) + 1, 100), o->experiment->dataProvider(), o->graph(),
                     o->view.get());
    QCOMPARE(menu.peakSample(), peak);
    // findAction also searches submenus, so the entry is found wherever the menu places it.
    QAction *move = findAction(&menu, entry.toUtf8().constData());
    QVERIFY(move);
    // The hash is taken before the trigger, so the zero-shift rows can prove the sidecar was not
    // rewritten.
    const QByteArray before = o->sidecar();
    move->trigger();

    QList<qint64> expected = o->peaks;
    // Only index 3 changes. A move that left the old peak and added a new one would give a longer
    // list and fail the comparison.
    expected[3] = peak + shift;
    // Moved, never doubled.
    QCOMPARE(o->stored(), expected);
    // A move of zero samples is not reported as a change.
    QCOMPARE(changed.count(), shift == 0 ? 0 : 1);
    if (shift == 0)
        QCOMPARE(o->sidecar(), before);
    // The moved peak stays selected, and the graph shows it at the same sample the file holds.
    QCOMPARE(o->graph()->selectedMarker(), 3);
    QCOMPARE(o->graph()->markerSample(3), peak + shift);
}

void TestEcgView::menuDeletesAndAdds_data() { rateRows({250, 256, 512}); }

void TestEcgView::menuDeletesAndAdds()
{
    QFETCH(int, rate);
    auto o = openRecord(m_dir.path(), rate);
    QVERIFY(o);
    GeneralDataGraphic *graph = o->graph();
    QList<qint64> expected = o->peaks;
    {
        // The menu opens 3 px left of peak 5, which is on the peak, so it offers delete and no
        // add.
        GraphicMenu menu(QPoint(graph->sampleToX(o->peaks[5]) - 3, 100), o->experiment->dataProvider(), graph,
                         o->view.get());
        QVERIFY(!findAction(&menu, "Добавить новый R-пик"));
        findAction(&menu, "Удалить этот R-пик")->trigger();
        expected.removeAt(5);
        QCOMPARE(o->stored(), expected);
        // Deleting through the menu selects the peak before it, index 4, just as the Ctrl click
        // does.
        QCOMPARE(graph->selectedMarker(), 4);
    }
    {
        // Peaks 1 and 2 are untouched by the deletion at index 5, so the original list still gives
        // their positions.
        const int x = (graph->sampleToX(o->peaks[1]) + graph->sampleToX(o->peaks[2])) / 2;
        GraphicMenu menu(QPoint(x, 100), o->experiment->dataProvider(), graph, o->view.get());
        // Off any peak, peakSample is −1 and sample is x mapped to a sample; the add entry inserts
        // that sample.
        QCOMPARE(menu.peakSample(), qint64(-1));
        QCOMPARE(menu.sample(), graph->xToSample(x));
        QVERIFY(!findAction(&menu, "Удалить этот R-пик"));
        // The line about Alt and the left button is only a hint: it is present but disabled.
        QVERIFY(!findAction(&menu, "или левой кнопкой мыши + ALT на клавиатуре")->isEnabled());
        findAction(&menu, "Добавить новый R-пик")->trigger();
        // The new peak is inserted at index 2, between original peaks 1 and 2, and selected there.
        expected.insert(2, menu.sample());
        QCOMPARE(o->stored(), expected);
        QCOMPARE(graph->selectedMarker(), 2);
    }
}

void TestEcgView::menuInformation()
{
    auto o = openRecord(m_dir.path(), 250);
    QVERIFY(o);
    const qint64 peak = o->peaks[2];
    GraphicMenu menu(QPoint(o->graph()->sampleToX(peak), 100), o->experiment->dataProvider(), o->graph(),
                     o->view.get());
    const QList<QAction *> actions = menu.actions();
    // Time, sample number, the values title and one line per channel, all disabled.
    QVERIFY(actions.size() >= 6);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!actions[i]->isEnabled());
    // The time line comes from the click's x. The expected time therefore goes through sampleToX
    // and xToTime, not peak / rate, so any pixel rounding matches.
    const double seconds = o->graph()->xToTime(o->graph()->sampleToX(peak));
    QCOMPARE(actions[0]->text(), QCoreApplication::translate("GraphicMenu", "Время") + QStringLiteral(": ") +
                                     TextHelper::TimeToText(seconds, true));
    QCOMPARE(actions[1]->text(), QCoreApplication::translate("GraphicMenu", "Номер отсчёта") +
                                     QStringLiteral(": ") + QString::number(menu.sample()));
    QCOMPARE(actions[2]->text(), QCoreApplication::translate("GraphicMenu", "Величины сигналов"));
    // Only the prefixes are checked. The names come from the two-channel record; the values after
    // them are not fixed here.
    QVERIFY(actions[3]->text().startsWith(QStringLiteral("ECG1: ")));
    QVERIFY(actions[4]->text().startsWith(QStringLiteral("ECG2: ")));
    QVERIFY(actions[5]->isSeparator());
}

void TestEcgView::tactileMove()
{
    auto o = openRecord(m_dir.path(), 250);
    QVERIFY(o);
    GeneralDataGraphic *graph = o->graph();
    QSignalSpy changed(o->view.get(), &ECGGraphic::changed);
    const qint64 peak = o->peaks[3];
    {
        GraphicMenu menu(QPoint(graph->sampleToX(peak), 100), o->experiment->dataProvider(), graph,
                         o->view.get());
        // The tactile entry only arms a pending move: pendingMoveSample holds the peak and nothing
        // is stored yet.
        findAction(&menu, "Тактильно (нажмите на график правой кнопкой ещё раз)")->trigger();
    }
    QCOMPARE(o->view->pendingMoveSample(), peak);
    QCOMPARE(changed.count(), 0);

    // Any menu that opens is closed at once and counted.
    int menus = 0;
    // A right click that opens a GraphicMenu would wait for the user. This timer closes any such
    // popup every 20 ms and counts it, so the test cannot hang and still sees whether a menu
    // appeared.
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, this, [&] {
        if (auto *menu = qobject_cast<GraphicMenu *>(QApplication::activePopupWidget())) {
            ++menus;
            menu->close();
        }
    });
    watchdog.start(20);

    // The next right click moves the peak there, without a menu.
    const int x = graph->sampleToX(peak) + 40;
    // The armed move consumes this click: peak 3 lands on the sample under x, no menu opens and
    // the pending sample goes back to −1.
    rightClick(graph, QPoint(x, 100));
    QCOMPARE(menus, 0);
    QCOMPARE(changed.count(), 1);
    QList<qint64> expected = o->peaks;
    expected[3] = graph->xToSample(x);
    QCOMPARE(o->stored(), expected);
    QCOMPARE(o->view->pendingMoveSample(), qint64(-1));

    // The one after opens the menu again.
    rightClick(graph, QPoint(x + 200, 100));
    // One menu was caught and closed by the timer. Closing it edits nothing, so changed stays at
    // one.
    QCOMPARE(menus, 1);
    QCOMPARE(changed.count(), 1);
}

void TestEcgView::editsNeedARecord()
{
    // The view has no data set, so edits have no record to write to.
    ECGGraphic view;
    QSignalSpy changed(&view, &ECGGraphic::changed);
    // Both an ordinary sample and −1 as the peak to replace are ignored without a signal.
    view.replaceRPeak(10, 20);
    view.replaceRPeak(-1, 20);
    QCOMPARE(changed.count(), 0);
    // No record: no menu either (a menu would wait for the user here).
    rightClick(view.graph(), QPoint(10, 10));
    QTest::mouseClick(view.graph(), Qt::LeftButton, Qt::AltModifier, QPoint(10, 10));
    QCOMPARE(changed.count(), 0);
}

void TestEcgView::movesStayInsideTheRecord()
{
    auto o = openRecord(m_dir.path(), 250, 5);
    QVERIFY(o);
    // Five seconds at 250 Hz is 1250 samples, so the last valid index is 1249.
    const qint64 last = 5 * 250 - 1;
    // −10 ms at 250 Hz is 2.5 samples, cut to 2, so peak 2 lands on sample 0. From sample 0, −1 ms
    // still gives 0: results never go below the first sample.
    QCOMPARE(GraphicMenu::movedSample(2, 250, -10), qint64(0));
    QCOMPARE(GraphicMenu::movedSample(0, 250, -1), qint64(0));

    // Past the end: onto the last sample, not out of the record.
    QList<qint64> expected = o->peaks;
    // A target 40 samples past the end is clamped to 1249, and the peak stays last in the list.
    o->view->replaceRPeak(expected.last(), last + 40);
    expected.last() = last;
    QCOMPARE(o->stored(), expected);

    // Before the start: onto the first sample; the peak is kept, not deleted.
    o->view->replaceRPeak(expected.first(), GraphicMenu::movedSample(expected.first(), 250, -1000));
    expected.first() = 0;
    QCOMPARE(o->stored(), expected);
    // Moving the peak at 0 further left gives 0 again, the same sample, so the stored list is
    // unchanged.
    o->view->replaceRPeak(0, GraphicMenu::movedSample(0, 250, -10));
    QCOMPARE(o->stored(), expected);
}
