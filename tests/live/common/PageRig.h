#pragma once
// Shared by the tests of the device page, the live view and closing during a
// recording: the device rig (generator ECG at 72 bpm, record 100 for the
// playback device) with the real device page in the main window.

#include "DeviceRig.h"

class CorvaneMainWindow;
class PageDevice;

namespace pagetest {

struct PageRig : devicetest::DeviceRig
{
    // The main window is built with device pages made by PageDevice (also the
    // second device window).
    explicit PageRig(const Prepare &prepare = {}, bool withRecord100 = false);
    ~PageRig();

    // The main window's device page.
    PageDevice *page() const;
    // The open second device window, or null.
    PageDevice *secondPage() const;
    // Starts the named virtual device and waits until the page shows its
    // live view with the first block drawn.
    bool runVirtual(const QString &name);
    bool runGenerator();
    // Clicks the record button and waits until the controls show a recording.
    bool clickRecord();
    // Clicks stop and waits until the controls show no recording.
    bool clickStop();
};

} // namespace pagetest
