#pragma once
// Shared by the tests of the record being recorded: the application model
// over a fresh data folder with the record page (RecordPageRig), the signal
// generator (ECG at 72 bpm, 250 Hz, one channel "ECG") started on a
// hand-driven clock, and what a test needs to drive it. The recording itself
// is started by each test, where and under the name it needs.

#include "RecordPageRig.h"

#include "devices/MonotonicClock.h"

#include <QString>

class BaseItem;
class PageAmbrelViewRecord;
class RecordsTableWidget;
class RizevuCore;

namespace analysistest {

class GeneratorRecording
{
public:
    // Raw BDF and text data files are recorded alongside.
    GeneratorRecording();
    virtual ~GeneratorRecording() = default;
    GeneratorRecording(const GeneratorRecording &) = delete;
    GeneratorRecording &operator=(const GeneratorRecording &) = delete;

    // Finds and starts the generator and lets it deliver its first data.
    bool startGenerator();
    // Shows the record page at a realistic size.
    bool showPage();

    RizevuCore *core() const;
    PageAmbrelViewRecord *page() const { return rig.page; }
    RecordsTableWidget *table() const;
    QString records() const { return rig.recordsFolder(); }

    // 50 ms of the hand-driven clock: the generator delivers them, and the
    // queued data reach the core and the views.
    void tick();

    // The clock outlives the model, whose core still reads it when it goes.
    ManualClock clock;
    RecordPageRig rig;
};

// A recording of the generator into the folder `study` (below the records
// folder), begun at `startMs` of the clock.
class StudyRecording : public GeneratorRecording
{
public:
    // Runs the generator until the recording is that many seconds old.
    void runTo(double seconds);
    // As the user's click on the table's reload button, the tree unfolded.
    void refreshTable();
    // The table's item of the file or folder.
    BaseItem *item(const QString &path) const;
    BaseItem *studyItem() const { return item(study); }

    QString study;
    qint64 startMs = 0;
};

} // namespace analysistest
