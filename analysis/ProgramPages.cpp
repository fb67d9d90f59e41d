/*
 * Registers factories so the lower libraries create the program's device page, record page and
 * pulse-range viewer. uninstall sets all three factories back to empty functions.
 */
#include "analysis/ProgramPages.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/PulseRangeViewer.h"
#include "app/window/Page.h"
#include "live/PageDevice.h"
#include "live/PulseRangeViewerFactory.h"

namespace ProgramPages {

void install()
{
    // The page factories give no parent, while the viewer factory passes on the parent it
    // receives.
    PageFactories::setDevicePageFactory([](CorvaneModel *m) { return new PageDevice(m, nullptr); });
    PageFactories::setRecordPageFactory([](CorvaneModel *m) { return new PageAmbrelViewRecord(m, nullptr); });
    PulseRangeViewerFactory::setFactory([](PulseRangeCalculator *calculator, QWidget *parent) -> QWidget * {
        return new PulseRangeViewer(calculator, parent);
    });
}

void uninstall()
{
    PageFactories::setDevicePageFactory({});
    PageFactories::setRecordPageFactory({});
    PulseRangeViewerFactory::setFactory({});
}

} // namespace ProgramPages
