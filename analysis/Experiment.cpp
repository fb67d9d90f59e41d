#include "analysis/Experiment.h"

#include "analysis/BackgroundWork.h"
#include "app/CorvaneModel.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordInProgress.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/NumericHelpers.h"
#include "foundation/UnreadFile.h"
#include "foundation/settings/AbstractMetaDescription.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/ecg/ECGProcessor.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

void registerTypes()
{
    static const bool registered = [] {
        AmbrelCommon::registerTypes();
        qRegisterMetaType<Experiment::RRAlgorithm>("Experiment::RRAlgorithm");
        qRegisterMetaType<Experiment::RRAlgorithm>("RRAlgorithm");
        qRegisterMetaType<Experiment::CalcType>("Experiment::CalcType");
        qRegisterMetaType<Experiment::CalcType>("CalcType");
        qRegisterMetaType<StatValue>("StatValue");
        return true;
    }();
    Q_UNUSED(registered)
}

// Application settings whose change alters a band range.
bool namesBandRange(const QString &name)
{
    for (const char *band : {"LF", "HF", "UHF", "TP", "VLF"}) {
        if (name.contains(QLatin1String(band)))
            return true;
    }
    return false;
}

// The segments as the user names them: where each one's analysis starts
// (its offset) is the place the page shows, saved when the record is let go.
QStringList segmentNames(const QList<Segment> &segments)
{
    QStringList names;
    for (const Segment &segment : segments)
        names << segment.name;
    return names;
}

} // namespace

Experiment::Experiment(QString recordPath, Access access)
    : PostProcessingSettings(recordPath + QStringLiteral(".settings")), m_recordPath(recordPath),
      m_readOnly(access == Access::ReadOnly || RecordInProgress::contains(recordPath))
{
    registerTypes();
    // Display texts of the analysis keys.
    Q_UNUSED(QT_TRANSLATE_NOOP("Generic", "RRDetector"))
    Q_UNUSED(QT_TRANSLATE_NOOP("RRAlgorithm", "ECG"))
    Q_UNUSED(QT_TRANSLATE_NOOP("RRAlgorithm", "PeakDetector"))
    if (m_readOnly)
        setAutoSave(false);
    else
        // Another program (a second window on the record) may write the
        // sidecar too: what it wrote is not written over.
        setRefusesChangedFile(true);

    // The RR spectrum: a 20 % taper at the window's edges; one window per
    // spectrum, so the step is the analyser's smallest.
    m_spectrumAnalyzer = new SpectrumAnalyzer(this);
    m_spectrumAnalyzer->setSmoothingWindowPercent(20.0f);
    m_spectrumAnalyzer->setWindowStep(0.0f);

    m_connections << connect(this, &PostProcessingSettings::changedECGTemplate, this,
                             &Experiment::updateSpectrumBands);
    connectApplicationSettings();
    updateSpectrumBands();

    // The record is read as it opens, and a filtered copy written, on a
    // worker while the window goes on. A read-only model needs the record's
    // header alone.
    m_provider = new EDFDataProvider(
        recordPath, this,
        [](const QString &text, const std::function<void(const EDFDataProvider::WorkProgress &)> &job) {
            BackgroundWork::run(text, [&job](BackgroundWork::Progress &progress) {
                job([&progress](qint64 done, qint64 total) { progress.set(done, total); });
            });
        },
        access == Access::ReadOnly ? EDFDataProvider::Reads::Header : EDFDataProvider::Reads::Whole);
    if (!m_provider->isValid())
        return;
    if (m_provider->getChannelCount() < 1) {
        if (!m_readOnly)
            AppHelper::warningMessage(tr("No channels!"), QString(), QMessageBox::Warning);
        return;
    }
    if (!m_readOnly) {
        // While the sidecar loads, the reload reaction applies the filters and
        // reads or detects the peaks once for all keys read.
        auto filtersChanged = [this] {
            if (!isLoading())
                applyRecordFilters();
        };
        connect(this, &PostProcessingSettings::changedHPF, this, filtersChanged);
        connect(this, &PostProcessingSettings::changedLPF, this, filtersChanged);
        connect(this, &PostProcessingSettings::changedBSF, this, filtersChanged);
        connect(this, &PostProcessingSettings::changedScale, this, filtersChanged);
        connect(this, &Experiment::changedRRDetector, this, [this] {
            if (!isLoading())
                redetectRPeaks();
        });
    }
    connect(this, &Experiment::changedSpectrumOffset, this, &Experiment::recalculateInCurrentDimension);
    connect(this, &KRSettings::reloaded, this, &Experiment::onReloaded);
    connect(this, &KRSettings::readRefused, this, &Experiment::onSidecarRefused);
    // The file at the sidecar's name is the model's own once it wrote it:
    // from then on it is saved as any sidecar read.
    connect(this, &KRSettings::saved, this, [this] {
        rememberStored();
        if (!m_unreadSidecarKept)
            return;
        m_unreadSidecarKept.reset();
        m_sidecarNotRead.clear();
        m_reacted = !m_readOnly;
    });
}

Experiment::~Experiment()
{
    if (m_reacted)
        saveRRDataAndSegments();
}

bool Experiment::standsAt(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !(S_ISLNK(st.st_mode) && FileUtilities::linkTrusted(st.st_uid) && !QFileInfo::exists(path));
}

KR_SETTING(Experiment, Experiment::RRAlgorithm, RRDetector, m_rrDetector)
KR_SETTING(Experiment, QString, RRData, m_rrData)
KR_SETTING(Experiment, QString, SegmentsData, m_segmentsData)

// The application model exists only in the program; without it (the
// command-line tools, the tests) a record uses its template's default bands
// and follows no application setting.
void Experiment::connectApplicationSettings()
{
    CorvaneModel *model = CorvaneModel::Instance();
    if (!model || !model->settings())
        return;
    m_connections << connect(model->settings(), &AbstractSettings::propertyChanged, this,
                             [this](const QString &name) {
                                 if (namesBandRange(name))
                                     updateSpectrumBands();
                             });
}

QList<SpectrumBand> Experiment::templateBands() const
{
    CorvaneModel *model = CorvaneModel::Instance();
    if (model && model->settings())
        return model->settings()->spectrumBands(getECGTemplate());
    return defaultSpectrumBands(getECGTemplate());
}

// The defaults are those the application settings declare for their band ranges.
QList<SpectrumBand> Experiment::defaultSpectrumBands(AmbrelCommon::ECGProcessingTemplate tmpl)
{
    const QString prefix = tmpl == AmbrelCommon::Rodent ? QStringLiteral("Rodent") : QStringLiteral("Human");
    const QMetaObject &settings = CorvaneSettings::staticMetaObject;
    QList<SpectrumBand> bands;
    for (const QString &name : CorvaneSettings::bandNames) {
        double from = 0.0, to = 0.0;
        const int index = settings.indexOfClassInfo(QString(prefix + name + QStringLiteral("Default")).toUtf8());
        if (index >= 0)
            MetaDescription::parsePointOrSize(QString::fromUtf8(settings.classInfo(index).value()), from, to);
        bands.append(SpectrumBand{name, float(from), float(to)});
    }
    return bands;
}

void Experiment::updateSpectrumBands()
{
    m_bands = templateBands();
    recalculateInCurrentDimension();
}

void Experiment::recalculateInCurrentDimension()
{
    recalculate(AmbrelCommon::currentDimensionRR);
}

void Experiment::recalculate(DimensionRR d)
{
    calculateRR(d);
    calculateHistogram(d);
    calculateRhythmogram();
    calculateStatistics(d);
}

// The reaction to a read sidecar. A second reload replaces the segments and
// keeps the one ChannelIndex reaction.
void Experiment::onReloaded()
{
    m_unreadSidecarKept.reset();
    m_sidecarNotRead.clear();
    reactToSidecar();
    rememberStored();
}

void Experiment::rememberStored()
{
    m_storedValues = const_cast<Experiment *>(this)->getQVariantMap();
    m_storedPeaks = readPeaks(getRRData());
    m_storedSegments = segmentNames(SidecarText::readSegmentsData(getSegmentsData()));
}

QStringList Experiment::unsavedChanges() const
{
    const QMap<QString, QVariant> now = const_cast<Experiment *>(this)->getQVariantMap();
    const auto changed = [this, &now](const char *key) {
        const QString name = QString::fromLatin1(key);
        return now.value(name) != m_storedValues.value(name);
    };
    QStringList words;
    if (changed("PatientName"))
        words << tr("the subject");
    if (changed("PatientComment"))
        words << tr("the comment");
    if (m_rPeaks != m_storedPeaks)
        words << tr("the R peaks");
    if (segmentNames(m_segments) != m_storedSegments)
        words << tr("the segments");
    if (m_provider && !m_provider->copyPath().isEmpty())
        words << tr("the filtered signal");
    static const QStringList told = {QStringLiteral("PatientName"), QStringLiteral("PatientComment"),
                                     QStringLiteral("RRData"),      QStringLiteral("SegmentsData"),
                                     QStringLiteral("HPF"),         QStringLiteral("LPF"),
                                     QStringLiteral("BSF"),         QStringLiteral("Scale")};
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!told.contains(it.key()) && it.value() != m_storedValues.value(it.key())) {
            words << tr("the analysis settings");
            break;
        }
    }
    return words;
}

bool Experiment::changeSegments(const std::function<void(QList<Segment> &)> &edit, QString *error)
{
    if (isReadInPart()) {
        if (error)
            *error = tr("The settings file of the record is damaged and can be read only in part.");
        return false;
    }
    const QList<Segment> before = m_segments;
    const QString beforeText = getSegmentsData();
    edit(m_segments);
    if (saveRRDataAndSegments())
        return true;
    // The model shows what the sidecar holds, as the tree does; nor does a
    // later save write the segments that were refused.
    m_segments = before;
    const bool autoSave = getAutoSave();
    setAutoSave(false);
    setSegmentsData(beforeText);
    setAutoSave(autoSave);
    if (error)
        *error = saveError();
    return false;
}

void Experiment::reactToSidecar()
{
    m_segments = SidecarText::readSegmentsData(getSegmentsData());
    if (!m_readOnly)
        applyRecordFilters();
    calculateRPeaks();
    if (!m_readOnly && !m_channelReaction) {
        connect(this, &PostProcessingSettings::changedChannelIndex, this, &Experiment::onChannelIndexChanged);
        m_channelReaction = true;
    }
    m_reacted = !m_readOnly;
}

// The record is shown as one without a sidecar. The sidecar's name is kept
// from every staged write (the model's saves and the save of a filtered
// record alike) while anything stands there; a save of the model's own at the
// free name, or a sidecar read after all, ends that.
void Experiment::onSidecarRefused()
{
    m_sidecarNotRead = readError();
    if (!m_readOnly) {
        const QString sidecar = getFilepath();
        const QString why = readError();
        m_unreadSidecarKept =
            std::make_unique<RecordInProgress::WriteScope>(QStringList{sidecar}, [sidecar, why](const QString &) {
                return standsAt(sidecar) ? KRSettings::unreadRefusal(sidecar, why) : QString();
            });
    }
    // The peaks found afresh are kept in the model, not written; nor is
    // anything saved when the model goes.
    const bool autoSave = getAutoSave();
    setAutoSave(false);
    reactToSidecar();
    setAutoSave(autoSave);
    m_reacted = false;
    rememberStored();
}

QString Experiment::sidecarRemedy() const
{
    const UnreadFile::Look look = UnreadFile::at(getFilepath());
    const QString remedy = UnreadFile::remedy(look);
    if (remedy.isEmpty())
        return QString();
    return remedy + QLatin1Char(' ') +
           (UnreadFile::remedyKeepsFile(look)
                ? tr("Then open the record again to read its settings file; the changes made meanwhile are not "
                     "kept.")
                : tr("Once it is gone, the next change of the record writes a settings file of your own, with the "
                     "changes made meanwhile."));
}

QString Experiment::failedSaveOutcome() const
{
    // The record is gone from its folder: where to look for it, and what
    // becomes of the changes.
    if (describedGone())
        return tr("The changes stay on the page only as long as the record is shown there; they are not saved "
                  "while it is gone. If another program moved it, look for it in the folder it was moved to, or in "
                  "the trash, and open it from there: the changes made here are not in it.");
    const QString sidecar = getFilepath();
    if (!m_unreadSidecarKept || !standsAt(sidecar))
        return PostProcessingSettings::failedSaveOutcome();
    QString text = tr("The changes are kept on the page while the record is open, but they are not saved: closing "
                      "the record loses them.");
    if (const QString remedy = sidecarRemedy(); !remedy.isEmpty())
        text += QLatin1Char(' ') + remedy;
    if (m_provider && !m_provider->copyPath().isEmpty())
        text += QLatin1Char(' ') + tr("To keep them now, save the record under another name with \"Save changes\" "
                                      "and \"Save as\".");
    return text;
}

void Experiment::onChannelIndexChanged()
{
    emit channelChanged(getChannelIndex() - 1);
    redetectRPeaks();
}

void Experiment::applyRecordFilters()
{
    m_provider->applyFilters(double(getHPF()), double(getLPF()), double(getBSF()), double(getScale()));
}

double Experiment::recordEndMs() const
{
    const double rate = m_provider ? double(m_provider->getSamplingRate()) : 0.0;
    if (!(rate > 0.0))
        return std::numeric_limits<double>::infinity();
    return double(m_provider->getDurationSamples()) * 1000.0 / rate;
}

QList<double> Experiment::readPeaks(const QString &text) const
{
    SidecarText::RPeaksReading reading = SidecarText::readRRData(text, recordEndMs());
    if (reading.dropped > 0)
        qDebug() << "Experiment: dropped" << reading.dropped << "R-peak entries that are not times within the record"
                 << m_recordPath;
    return reading.times;
}

// While a detection runs the window goes on painting: the old peaks stay
// until the new ones replace them.
void Experiment::calculateRPeaks()
{
    const QString text = getRRData();
    if (!text.isEmpty()) {
        m_rPeaks = readPeaks(text);
        return;
    }
    if (m_readOnly || !m_provider || !m_provider->isValid() || m_provider->getChannelCount() < 1) {
        m_rPeaks.clear();
        return;
    }
    const QString detected = SidecarText::rrDataText(detectRPeaks());
    // The model keeps the times as the sidecar stores them.
    m_rPeaks = readPeaks(detected);
    setRRData(detected);
}

QList<double> Experiment::detectRPeaks()
{
    const int count = m_provider->getChannelCount();
    const int index = getChannelIndex();
    const unsigned channel = (index < 1 || index > count) ? 0u : unsigned(index - 1);
    const qint64 length = m_provider->getDurationSamples();
    const float rate = m_provider->getSamplingRate();
    const bool wavelet = getRRDetector() == ECG;
    const float rateDivisor = getECGTemplate() == AmbrelCommon::Rodent ? 4.0f : 1.0f;
    // The job reads the samples piece by piece through the provider, whose
    // readers take turns with the window's reads; the provider and its
    // filters stay as they are until the job has ended (see BackgroundWork).
    EDFDataProvider *provider = m_provider;
    QList<int> positions;
    BackgroundWork::run(tr("Finding R peaks..."), [provider, channel, length, &positions, wavelet, rate, rateDivisor] {
        const auto read = [provider, channel](qint64 from, int n, float *out) {
            const QList<float> values = provider->getSingleChannelDataSamples(channel, unsigned(from), int(from + n));
            const qsizetype got = std::min<qsizetype>(values.size(), n);
            std::copy_n(values.constData(), got, out);
            std::fill(out + got, out + n, 0.0f);
        };
        ECGProcessor processor;
        processor.process(wavelet, length, read, rate, rateDivisor, 1.0f);
        positions = processor.rPeakPositions();
    });
    QList<double> times;
    times.reserve(positions.size());
    for (int p : positions)
        times.append(double(p) * 1000.0 / double(rate));
    return times;
}

void Experiment::setRPeaks(const QList<double> &times)
{
    const double end = qMin(recordEndMs(), SidecarText::kLatestPeakMs);
    bool clean = true;
    for (qsizetype i = 0; i < times.size() && clean; ++i) {
        const double t = times.at(i);
        clean = std::isfinite(t) && t >= 0.0 && t <= end && (i == 0 || t > times.at(i - 1));
    }
    QString text = SidecarText::rrDataText(times);
    if (!clean)
        text = SidecarText::rrDataText(SidecarText::readRRData(text, end).times);
    setRRData(text);
    calculateRPeaks();
}

void Experiment::redetectRPeaks()
{
    setRRData(QString());
    calculateRPeaks();
}

void Experiment::calculateRR(DimensionRR d)
{
    m_rawRR = RRSeries::rawIntervals(m_rPeaks);
    m_filteredRR = RRSeries::filteredIntervals(m_rawRR);
    m_validRR = RRSeries::acceptedIntervals(m_filteredRR);
    m_filteredRRInDimension.clear();
    m_validRRInDimension.clear();
    m_minRR = m_maxRR = 0.0f;
    m_minRRInDimension = m_maxRRInDimension = 0.0f;
    if (m_filteredRR.isEmpty())
        return;
    if (m_validRR.isEmpty()) {
        qDebug() << "Filtered values is empty!";
        return;
    }
    int lo = 0, hi = 0;
    minmax(m_validRR, lo, hi);
    m_minRR = float(lo);
    m_maxRR = float(hi);
    m_validRRInDimension = RRSeries::inDimension(m_validRR, d);
    m_filteredRRInDimension = RRSeries::inDimension(m_filteredRR, d);
    m_minRRInDimension = AmbrelCommon::fromMs(d, m_minRR);
    m_maxRRInDimension = AmbrelCommon::fromMs(d, m_maxRR);
}

void Experiment::calculateHistogram(DimensionRR d)
{
    m_histogram = RRSeries::buildHistogram(m_validRR, spectrumOffset(), d);
}

void Experiment::calculateRhythmogram()
{
    m_rhythmogram.clear();
    if (m_filteredRRInDimension.size() != m_filteredRR.size())
        return;
    m_rhythmogram.reserve(m_filteredRRInDimension.size());
    for (qsizetype i = 0; i < m_filteredRRInDimension.size(); ++i) {
        // Accepted intervals are positive in milliseconds, whatever the unit gives.
        if (m_rhythmogrammMode == Original || m_filteredRR.at(i) > 0)
            m_rhythmogram.append(float(m_filteredRRInDimension.at(i)));
    }
    if (m_rhythmogrammMode == Smoothened)
        m_rhythmogram = smoothenVector(m_rhythmogram, 5);
}

void Experiment::setSpectrumOffset(int offset)
{
    if (m_currentSegment < 0 || m_currentSegment >= m_segments.size())
        return;
    // Before the series is built any offset from 0 up is kept.
    int &stored = m_segments[m_currentSegment].offset;
    stored = qMax(offset, 0);
    if (!m_validRR.isEmpty())
        stored = qMin(stored, int(m_validRR.size()) - 1);
    emit changedSpectrumOffset(m_segments.at(m_currentSegment).offset);
}

int Experiment::spectrumOffset() const
{
    if (m_currentSegment < 0 || m_currentSegment >= m_segments.size() || m_validRR.isEmpty())
        return 0;
    return qBound(0, m_segments.at(m_currentSegment).offset, int(m_validRR.size()) - 1);
}

bool Experiment::saveRRDataAndSegments()
{
    if (m_readOnly)
        return true;
    // One write of the whole file instead of one per key.
    const bool autoSave = getAutoSave();
    setAutoSave(false);
    setRRData(SidecarText::rrDataText(m_rPeaks));
    setSegmentsData(SidecarText::segmentsDataText(m_segments));
    setAutoSave(autoSave);
    return save();
}

bool Experiment::editStoredSegments(const QString &recordPath, const std::function<void(QList<Segment> &)> &edit,
                                    QString *error)
{
    // A read-only model reads the sidecar without side effects; its keys are
    // written back as they were read, with the new segment list.
    Experiment record(recordPath, Access::ReadOnly);
    // Written back only while the sidecar and the record are the ones read.
    record.setRefusesChangedFile(true);
    if (!record.dataProvider() || !record.dataProvider()->isValid() || !record.reload()) {
        qWarning() << "Experiment: the segments of" << recordPath << "cannot be changed: the record or its sidecar"
                   << "cannot be read";
        if (error)
            *error = record.readError().isEmpty() ? tr("The record or its settings file cannot be read.")
                                                  : record.readError();
        return false;
    }
    // Written back, a sidecar read only in part would lose what follows the
    // damaged place.
    if (record.isReadInPart()) {
        qWarning() << "Experiment: the segments of" << recordPath << "are not changed: its sidecar"
                   << record.getFilepath() << "can be read only in part";
        if (error)
            *error = tr("The settings file of the record is damaged and can be read only in part.");
        return false;
    }
    edit(record.m_segments);
    record.setSegmentsData(SidecarText::segmentsDataText(record.m_segments));
    if (!record.save()) {
        qWarning() << "Experiment: the sidecar of" << recordPath << "could not be written";
        if (error)
            *error = record.saveError();
        return false;
    }
    return true;
}
