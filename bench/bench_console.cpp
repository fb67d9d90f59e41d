// Debug console costs: writing lines into the console, and showing them in the
// console window while it is open. Baselines are measured in the same run.
#include "foundation/GlobalConsole.h"
#include "foundation/GlobalConsoleWidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>

#include <cstdio>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

double msPer(qint64 ns, int count)
{
    return double(ns) / 1e6 / count;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QString line = QStringLiteral("BLE device Belt-1234 data rate 249.7 Hz, lost packets 0");
    const int n = 20000;

    // Baseline: prepending the same entries to a plain list.
    QElapsedTimer t;
    t.start();
    QStringList plain;
    for (int i = 0; i < n; ++i) {
        plain.prepend(line);
        if (plain.size() > GlobalConsole::MaxLinesPerType)
            plain.removeLast();
    }
    const qint64 baseNs = t.nsecsElapsed();

    t.restart();
    for (int i = 0; i < n; ++i)
        GlobalConsole::writeItem(line, "BLE");
    const qint64 consoleNs = t.nsecsElapsed();
    std::printf("console writeItem: %.4f ms/line (list prepend baseline %.4f ms/line, ratio %.1f)\n",
                msPer(consoleNs, n), msPer(baseNs, n), double(consoleNs) / double(baseNs));

    // Window open: lines arriving one per event-loop pass (worst case) and in bursts.
    GlobalConsole::freeData();
    GlobalConsoleWidget window;
    window.show();
    const int shown = 2000;
    t.restart();
    for (int i = 0; i < shown; ++i) {
        GlobalConsole::writeLine(line);
        QCoreApplication::processEvents();
    }
    const qint64 oneByOneNs = t.nsecsElapsed();
    t.restart();
    for (int i = 0; i < shown * 5; ++i)
        GlobalConsole::writeLine(line);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const qint64 burstNs = t.nsecsElapsed();

    // Baseline: setting the whole text of a full view once, which is what one line
    // would cost if the view were re-set for every line.
    const QString full = window.toPlainText();
    t.restart();
    window.setPlainText(full);
    const qint64 resetNs = t.nsecsElapsed();

    std::printf("window, one line per pass: %.3f ms/line; burst of %d: %.4f ms/line; view lines %d\n",
                msPer(oneByOneNs, shown), shown * 5, msPer(burstNs, shown * 5), window.document()->blockCount());
    std::printf("full re-set of %d lines (per-line cost of re-setting): %.3f ms, ratio to one-by-one insert %.1f\n",
                window.document()->blockCount(), msPer(resetNs, 1),
                msPer(resetNs, 1) / msPer(oneByOneNs, shown));
    return 0;
}
