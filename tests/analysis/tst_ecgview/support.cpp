/*
 * Helpers for the ECG view tests: a file hash, the R-peak times stored in a record's sidecar, a
 * menu action found by its translated text, synthetic wheel and context-menu events, and a
 * synthetic record opened in a shown view. openRecord writes a two-channel EDF with one spike
 * every 0.8 s and stores those spikes as peaks through one Experiment. It then opens a second
 * Experiment on the same path and shows an ECGGraphic over it. The view's changed signal makes
 * that model recalculate and the view redraw its peaks.
 */
#include "EcgViewTest.h"

namespace ecgtest {

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty hash, so a comparison fails instead of the test stopping
    // here.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QList<double> storedPeaksMs(const QString &record)
{
    QFile file(record + QStringLiteral(".settings"));
    QList<double> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    QXmlStreamReader xml(&file);
    // Only the Experiment element is entered, so RRData is found inside it, and any other element
    // is skipped whole.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("RRData")) {
            // Each non-empty line is one time in ms, and a line that does not parse becomes 0.
            for (const QString &line : xml.readElementText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                times.append(line.trimmed().toDouble());
            return times;
        }
        if (xml.name() != QLatin1String("Experiment"))
            xml.skipCurrentElement();
    }
    return times;
}

QList<qint64> storedPeakSamples(const QString &record, int rate)
{
    QList<qint64> samples;
    for (double t : storedPeaksMs(record))
        samples.append(qint64(std::llround(t * rate / 1000.0)));
    return samples;
}

QAction *findAction(QMenu *menu, const char *source)
{
    // The action text is compared after translation, so the lookup works in any language. Submenus
    // are searched depth first, and the first match wins.
    const QString text = QCoreApplication::translate("GraphicMenu", source);
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = findAction(action->menu(), source))
                return inner;
        }
    }
    return nullptr;
}

std::unique_ptr<Opened> openRecord(const QString &folder, int rate, int seconds)
{
    auto o = std::make_unique<Opened>();
    o->rate = rate;
    o->path = QDir(folder).filePath(QStringLiteral("ecg-%1.edf").arg(rate));
    // A sidecar left from an earlier run is removed, so the peaks come only from this call.
    QFile::remove(o->path + QStringLiteral(".settings"));
    // At 250 Hz the period is 200 samples, giving peaks at 50, 250, 450 … below seconds × rate.
    const int period = int(std::lround(0.8 * rate));
    for (qint64 s = 50; s < qint64(seconds) * rate; s += period)
        o->peaks.append(s);
    const QList<qint64> peaks = o->peaks;
    const QSet<qint64> beats(peaks.cbegin(), peaks.cend());
    // Both channels read 1000 at each peak sample and 0 elsewhere.
    if (!graphtest::writeRecord(o->path, {QStringLiteral("ECG1"), QStringLiteral("ECG2")}, rate, seconds,
                                [&](int, qint64 i) { return beats.contains(i) ? 1000.0f : 0.0f; }))
        return nullptr;
    {
        QList<double> times;
        for (qint64 s : peaks)
            times.append(double(s) * 1000.0 / rate);
        // The writer lives only in this block, so it is gone before the model the view uses is
        // created.
        Experiment writer(o->path);
        writer.setRPeaks(times);
    }
    o->experiment = std::make_unique<Experiment>(o->path);
    o->experiment->reload();
    // Gives null unless both the sidecar and the reloaded model hold exactly the generated peaks.
    if (o->stored() != peaks || o->experiment->rPeaks().size() != peaks.size())
        return nullptr;
    o->view = std::make_unique<ECGGraphic>();
    o->view->graph()->setPxPerMm(kPxPerMm96);
    o->view->resize(1400, 500);
    o->view->setData(o->experiment->dataProvider(), o->experiment.get());
    o->view->showRPeaks();
    Opened *raw = o.get();
    // raw is captured because o is moved to the caller. The view is the connection's context, so
    // the lambda cannot run after the view is destroyed.
    QObject::connect(raw->view.get(), &ECGGraphic::changed, raw->view.get(), [raw] {
        raw->experiment->recalculate(AmbrelCommon::currentDimensionRR);
        raw->view->clearMarkers();
        raw->view->showRPeaks();
    });
    o->view->show();
    if (!QTest::qWaitForWindowExposed(o->view.get()))
        return nullptr;
    return o;
}

void wheel(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    // The event is sent at local point (200, 100) with no pixel delta. The angle is in eighths of
    // a degree, so 120 is one notch.
    QWheelEvent event(QPointF(200, 100), target->mapToGlobal(QPointF(200, 100)), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

void rightClick(GeneralDataGraphic *graph, QPoint pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, graph->mapToGlobal(pos));
    QCoreApplication::sendEvent(graph, &event);
}

} // namespace ecgtest
