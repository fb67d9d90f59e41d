#include "records/providers/EDFDataProvider.h"

#include "records/edf/EDFReaderDepo.h"
#include "records/edf/EDFWriter.h"
#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

const QString EDFDataProvider::kOwner = QStringLiteral("prov");

namespace {
// Moves `from` over `to`, replacing it in one step: the target is never missing
// and never half-written. Across file systems the copy is staged beside the target.
bool replaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const QString staged = to + QStringLiteral(".part");
    QFile::remove(staged);
    if (!QFile::copy(from, staged))
        return false;
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(staged);
        return false;
    }
    QFile::remove(from);
    return true;
}
} // namespace

EDFDataProvider::EDFDataProvider(const QString &path, QObject *parent)
    : GeneralDataProvider(parent)
{
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    m_reader = depo->reader(path, kOwner);
    m_valid = m_reader && m_reader->open();
    if (m_valid) {
        m_path = path;
    } else {
        qDebug() << "INVALID FILE" << path;
        depo->close(path, kOwner);
        m_reader = nullptr;
    }
}

EDFDataProvider::~EDFDataProvider()
{
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    if (m_reader)
        depo->close(m_path, kOwner);
    releaseCopy(!m_copyPath.isEmpty() && m_copyPath != m_path);
}

float EDFDataProvider::getSamplingRate()
{
    return m_reader ? m_reader->samplingRate() : 0.0f;
}

int EDFDataProvider::getDurationSamples()
{
    return m_reader ? m_reader->samplesInFile() : 0;
}

float EDFDataProvider::getDurationSeconds()
{
    return m_reader ? float(int(m_reader->durationSeconds())) : 0.0f;
}

int EDFDataProvider::getChannelCount()
{
    return m_reader ? m_reader->channelCount() : 0;
}

QStringList EDFDataProvider::getChannelNames()
{
    QStringList names;
    if (!m_valid || !m_reader)
        return names;
    for (int i = 0; i < m_reader->channelCount(); ++i)
        names << m_reader->getChannelName(i);
    return names;
}

QStringList EDFDataProvider::getChannelTypes()
{
    QStringList types;
    if (!m_valid || !m_reader)
        return types;
    qDebug() << "EDFDataReader: getChannelTypes() NOT IMPLEMENTED";
    for (int i = 0; i < m_reader->channelCount(); ++i)
        types << QStringLiteral("EEG");
    return types;
}

QMap<QString, float> EDFDataProvider::getPrefilters() const
{
    return m_reader ? m_reader->getPrefilters() : QMap<QString, float>();
}

QMap<double, QString> EDFDataProvider::getMarkers()
{
    QMap<double, QString> markers;
    if (!m_reader)
        return markers;
    QList<edf_annotation_struct> list;
    m_reader->getAnnotationList(list);
    for (const edf_annotation_struct &a : qAsConst(list)) {
        const QString text = QString::fromUtf8(a.annotation, int(qstrnlen(a.annotation, sizeof a.annotation)));
        markers.insert(double(a.onset) / 10000000.0, text.trimmed());
    }
    return markers;
}

bool EDFDataProvider::isFiltered() const
{
    return m_lpf > 0 || m_bsf > 0 || m_hpf > 0 || m_scale != 1.0;
}

QList<float> EDFDataProvider::getSingleChannelDataSamples(unsigned channel, unsigned from, int to)
{
    if (!m_reader)
        return {};
    EDFReader *source = isFiltered() && m_copyReader ? m_copyReader : m_reader;
    qint64 n = source->samplesInFile();
    // The copy is written in whole seconds; reads end where the record ends.
    if (source != m_reader)
        n = qMin<qint64>(n, m_reader->samplesInFile());
    const qint64 end = (to < 0 || to > n) ? n : to;
    if (qint64(from) >= end)
        return {};
    return source->getChannelDataFloat(channel, from, end - qint64(from));
}

void EDFDataProvider::releaseCopy(bool removeFile)
{
    if (m_copyPath.isEmpty())
        return;
    if (m_copyReader)
        EDFReaderDepo::Instance()->close(m_copyPath, kOwner);
    m_copyReader = nullptr;
    if (removeFile)
        QFile::remove(m_copyPath);
}

void EDFDataProvider::applyFilters(double hpf, double lpf, double bsf, double scale)
{
    if (!m_reader)
        return;
    m_hpf = hpf;
    m_lpf = lpf;
    m_bsf = bsf;
    m_scale = scale;

    releaseCopy(true);
    m_copyPath.clear();
    if (!(hpf > 0) && !(lpf > 0) && !(bsf > 0) && scale == 1.0)
        return;

    m_copyPath = m_path + QStringLiteral(".temp.") + QFileInfo(m_path).suffix();
    if (!writeCopy())
        qDebug() << "EDFDataProvider: cannot write the filtered copy" << m_copyPath;
    m_copyReader = EDFReaderDepo::Instance()->reader(m_copyPath, kOwner);
    if (m_copyReader && !m_copyReader->open())
        qDebug() << "EDFDataProvider: cannot read the filtered copy" << m_copyPath;
}

bool EDFDataProvider::writeCopy()
{
    QMap<QString, float> prefilters = m_reader->getPrefilters();
    if (m_lpf > 0)
        prefilters.insert(QStringLiteral("LP2"), float(m_lpf));
    if (m_hpf > 0)
        prefilters.insert(QStringLiteral("HP2"), float(m_hpf));
    if (m_bsf > 0)
        prefilters.insert(QStringLiteral("BS2"), float(m_bsf));

    const float rate = m_reader->samplingRate();
    const int block = int(rate);
    const int channels = m_reader->channelCount();
    if (block < 1 || channels < 1)
        return false;

    QStringList labels;
    for (int i = 0; i < channels; ++i)
        labels << m_reader->getChannelName(i).trimmed();
    EDFWriter writer(m_copyPath, labels, block, prefilters, {});
    if (!writer.isFileOpen())
        return false;

    // The copy keeps what the record says about itself: patient, start, annotations.
    PatientInfo patient;
    if (m_reader->getPatientInfo(patient))
        writer.setPatientInfo(patient);
    if (m_reader->startTime().isValid())
        writer.takeStartTime(m_reader->startTime().toMSecsSinceEpoch());
    QList<edf_annotation_struct> annotations;
    m_reader->getAnnotationList(annotations);
    for (const edf_annotation_struct &a : qAsConst(annotations)) {
        const QString text = QString::fromUtf8(a.annotation, int(qstrnlen(a.annotation, sizeof a.annotation)));
        const qint64 onsetMs = a.onset / 10000;
        const qint64 durationMs = a.duration_l > 0 ? a.duration_l / 10000 : 0;
        writer.addAnnotation(text, int(qBound<qint64>(0, onsetMs, qint64(INT_MAX))), int(qMin<qint64>(durationMs, INT_MAX)));
    }

    std::vector<std::vector<std::unique_ptr<AbstractFilter>>> filters;
    filters.resize(size_t(channels));
    for (auto &chain : filters) {
        if (m_hpf > 0)
            chain.emplace_back(new ButterworthFilter(AbstractFilter::HighPass, 4, rate, float(m_hpf), float(m_hpf)));
        if (m_lpf > 0)
            chain.emplace_back(new ButterworthFilter(AbstractFilter::LowPass, 4, rate, float(m_lpf), float(m_lpf)));
        if (m_bsf > 0)
            chain.emplace_back(new NotchFilter(rate, float(m_bsf), 1.0f));
    }

    const int samples = m_reader->samplesInFile();
    for (float start = 0; start < float(samples); start += rate) {
        QList<QList<float>> data;
        data.reserve(channels);
        for (int c = 0; c < channels; ++c) {
            const QList<double> raw = m_reader->getChannelData(unsigned(c), qint64(start), block);
            QList<float> values(raw.size());
            for (int k = 0; k < raw.size(); ++k)
                values[k] = float(raw.at(k) * m_scale);
            for (auto &filter : filters[size_t(c)])
                filter->Process(&values, int(values.size()));
            data << values;
        }
        writer.writeData(data);
    }
    return writer.close();
}

bool EDFDataProvider::saveChanges(QString target)
{
    if (!m_reader || m_copyPath.isEmpty() || !QFile::exists(m_copyPath))
        return false;
    if (target.isEmpty())
        target = m_path;
    if (target != m_path && QFile::exists(target)) {
        qDebug() << "EDFDataProvider: target exists" << target;
        return false;
    }

    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    depo->close(m_path, kOwner);
    depo->close(m_copyPath, kOwner);
    m_reader = nullptr;
    m_copyReader = nullptr;

    // The record stays in place until the copy replaces it in one step.
    const bool ok = replaceFile(m_copyPath, target);
    if (ok) {
        m_path = target;
        m_copyPath.clear();
    } else {
        qDebug() << "EDFDataProvider: cannot move" << m_copyPath << "to" << target;
    }
    // Read on from live readers rather than from closed ones.
    m_reader = depo->reader(m_path, kOwner);
    m_valid = m_reader && m_reader->open();
    if (!m_copyPath.isEmpty()) {
        m_copyReader = depo->reader(m_copyPath, kOwner);
        if (m_copyReader)
            m_copyReader->open();
    }
    return ok;
}
