// Montage channels, their filters and the per-channel values.

#include "core/CustomBCIAlgorithm.h"
#include "core/RizevuCore.h"
#include "records/edf/EDFWriter.h"
#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/FIRfilter.h"
#include "signal/filters/NotchFilter.h"
#include "signal/montage/MontageList.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// First belt lead: device channel 0 with no G2, low-pass 70, high-pass 0.3 and the given notch.
MontageChannel beltEcgChannel(float bandStop)
{
    return MontageChannel(QStringLiteral("ECG"), 0, -1, 70, 0.3, bandStop, 1, 1, 0);
}

// Second belt lead: device channel 1 with no G2, low-pass 1 and no high-pass; its eighth argument
// is 0.05 where the ECG channel has 1.
MontageChannel beltOmegaChannel(float bandStop)
{
    return MontageChannel(QStringLiteral("Omega"), 1, -1, 1, 0, bandStop, 1, 0.05, 0);
}

// One decimal place, e.g. 50 gives "50.0".
QString cutoffText(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// True only for a device whose name starts with this prefix and that runs exactly two channels.
bool RizevuCore::isTwoLeadBelt() const
{
    return currentInfo.name.startsWith(QLatin1String("Ambrel-2")) && currentInfo.currentChannels == 2;
}

bool RizevuCore::isEmgSensor() const
{
    return currentInfo.name.startsWith(QLatin1String("EMG-TAVO")) && currentInfo.currentChannels == 1;
}

// Rebuilds everything that depends on the montage. With applyDefaults the montage is first filled
// or overwritten with device-specific or global filter values. Then per-channel buffers and filter
// chains are made anew and empty, device buffers are sized to deviceChannelCount, algorithms get
// the channel names, open recordings are annotated and dataRecreated is emitted. Buffered samples
// and filter state are lost.
void RizevuCore::recreateDataAndFilters(bool applyDefaults)
{
    if (applyDefaults) {
        // An existing montage keeps its channels. Belt and EMG devices get their fixed channels in
        // place; any other device gets the global cutoffs and orders on every channel, while G1,
        // G2, scale and offset stay as they were. An empty montage is filled only for belt and EMG
        // devices.
        if (!currentMontage.isEmpty()) {
            if (isTwoLeadBelt()) {
                currentMontage[0] = beltEcgChannel(bsf);
                if (currentMontage.size() > 1)
                    currentMontage[1] = beltOmegaChannel(bsf);
            } else if (isEmgSensor()) {
                currentMontage[0] = MontageChannel(QStringLiteral("ECG"), 0, -1, 100, 0.5, 50, 1, 1, 0);
            } else {
                for (MontageChannel &ch : currentMontage) {
                    ch.LP = lpf;
                    ch.LPOrder = lpfOrder;
                    ch.HP = hpf;
                    ch.HPOrder = hpfOrder;
                    ch.BS = bsf;
                    ch.BS2 = bsf2;
                }
            }
        } else if (isTwoLeadBelt()) {
            currentMontage << beltEcgChannel(bsf) << beltOmegaChannel(bsf);
        } else if (isEmgSensor()) {
            currentMontage << MontageChannel(QStringLiteral("EMG"), 0, -1, 100, 0.5, 50, 1, 1, 0);
        }
    }
    const QStringList names = getCurrentMontageChannelNames();

    // Old chains are deleted before new ones are built, because live filters carry state for the
    // old settings.
    filteredData.clear();
    grabbedFiltered.clear();
    spectrumData.clear();
    for (auto &chain : channelFilters)
        qDeleteAll(chain);
    channelFilters.clear();
    grabbedOriginal.clear();

    for (const MontageChannel &ch : std::as_const(currentMontage)) {
        grabbedOriginal.append(QList<float>());
        filteredData.append(QList<float>());
        grabbedFiltered.append(QList<float>());
        QList<AbstractFilter *> chain;
        // A cutoff of 0 or less means no filter of that kind. Order is high-pass, low-pass, notch,
        // second notch, and the live pass applies them in that order. Use_FIR selects a
        // rectangular-window FIR instead of Butterworth.
        if (ch.HP > 0) {
            if (Use_FIR)
                chain << new FIRfilter(AbstractFilter::HighPass, FIRfilter::Rectangular, ch.HPOrder, deviceFrequency,
                                       float(ch.HP));
            else
                chain << new ButterworthFilter(AbstractFilter::HighPass, ch.HPOrder, deviceFrequency, float(ch.HP),
                                               float(ch.HP));
        }
        if (ch.LP > 0) {
            if (Use_FIR)
                chain << new FIRfilter(AbstractFilter::LowPass, FIRfilter::Rectangular, ch.LPOrder, deviceFrequency,
                                       float(ch.LP));
            else
                chain << new ButterworthFilter(AbstractFilter::LowPass, ch.LPOrder, deviceFrequency, float(ch.LP),
                                               float(ch.LP));
        }
        if (ch.BS > 0)
            chain << new NotchFilter(deviceFrequency, float(ch.BS), 1.0f);
        if (ch.BS2 > 0)
            chain << new NotchFilter(deviceFrequency, float(ch.BS2), 1.0f);
        channelFilters.append(chain);
    }

    // The unfiltered montage buffers follow the montage too, so a montage that
    // the defaults above filled is never read past its buffers.
    if (rawData.size() != currentMontage.size())
        resetRawMontageBuffers();

    rawDeviceData.clear();
    signalQuality.clear();
    // Carry-over samples are cleared with the device buffers, so the new layout starts aligned.
    pendingDeviceSamples.clear();
    for (int i = 0; i < deviceChannelCount; ++i) {
        rawDeviceData.append(QList<float>());
        pendingDeviceSamples.append(QList<float>());
        signalQuality.append(0);
    }

    for (CustomBCIAlgorithm *algorithm : std::as_const(customAlgorithms))
        algorithm->updateChannelInfo(names);

    // Annotations are added only while a recording is open, one per text from
    // filterAnnotationTexts.
    if (recordOpen) {
        for (const QString &text : filterAnnotationTexts()) {
            if (edfWriter)
                edfWriter->addAnnotation(text, -1, -1);
            if (rawWriter)
                rawWriter->addAnnotation(text, -1, -1);
        }
    }
    emit dataRecreated();
}

void RizevuCore::resetRawMontageBuffers()
{
    rawData.clear();
    for (int i = 0; i < currentMontage.size(); ++i)
        rawData.append(QList<float>());
}

// The text that tells an open recording about new filters. When every montage
// channel is filtered alike it reads, for the usual values,
// "LP:40.0;HP:2.0;BS:50.0;" (orders only when not 4, "BS2" only when set).
// Channels filtered differently (the two-lead belt, the EMG sensor, edited
// channels) get one text each, led by the channel name, so no text claims
// filters that a channel does not run (one annotation holds 40 bytes).
QStringList RizevuCore::filterAnnotationTexts() const
{
    // Example: describe(40, 4, 2, 2, 50, 0) gives "LP:40.0;HP:2.0(2);BS:50.0;".
    auto describe = [](double lp, int lpOrder, double hp, int hpOrder, double bs, double bs2) {
        QString text = QStringLiteral("LP:") + cutoffText(lp);
        if (lpOrder != 4)
            text += QStringLiteral("(%1)").arg(lpOrder);
        text += QStringLiteral(";HP:") + cutoffText(hp);
        if (hpOrder != 4)
            text += QStringLiteral("(%1)").arg(hpOrder);
        text += QStringLiteral(";BS:") + cutoffText(bs) + QStringLiteral(";");
        if (bs2 != 0)
            text += QStringLiteral("BS2:") + cutoffText(bs2) + QStringLiteral(";");
        return text;
    };
    auto sameFilters = [](const MontageChannel &a, const MontageChannel &b) {
        return a.LP == b.LP && a.LPOrder == b.LPOrder && a.HP == b.HP && a.HPOrder == b.HPOrder && a.BS == b.BS &&
               a.BS2 == b.BS2;
    };
    // With no montage, the global values describe the filters.
    if (currentMontage.isEmpty())
        return {describe(lpf, lpfOrder, hpf, hpfOrder, bsf, bsf2)};
    const MontageChannel &first = currentMontage.first();
    // The montage is uniform only when all six filter values exactly equal the first channel's.
    const bool uniform = std::all_of(currentMontage.cbegin(), currentMontage.cend(),
                                     [&](const MontageChannel &ch) { return sameFilters(ch, first); });
    if (uniform)
        return {describe(first.LP, first.LPOrder, first.HP, first.HPOrder, first.BS, first.BS2)};
    QStringList texts;
    for (const MontageChannel &ch : currentMontage)
        texts << ch.name + QStringLiteral(" ") + describe(ch.LP, ch.LPOrder, ch.HP, ch.HPOrder, ch.BS, ch.BS2);
    return texts;
}

// Builds a single heap-allocated automontage with one channel per device channel name. Each
// channel reads its own device index with no G2 and uses the given cutoffs. The list frequency is
// the first channel mode, if there is one.
QList<MontageList *> RizevuCore::defaultMontages(DeviceInfo info, float lowPass, float highPass, float bandStop)
{
    auto *list = new MontageList(QString(), true);
    list->setTitle(QCoreApplication::translate("Generic", "Automontage"));
    if (!info.channelModes.isEmpty())
        list->setFrequency(info.channelModes.first());
    for (int i = 0; i < info.channelNameList.size(); ++i)
        list->addChannel(MontageChannel(info.channelNameList.at(i), i, -1, lowPass, highPass, bandStop, 1, 1, 0));
    return {list};
}

QStringList RizevuCore::getCurrentMontageChannelNames() const
{
    QStringList names;
    for (const MontageChannel &ch : currentMontage)
        names << ch.name;
    return names;
}

int RizevuCore::getMontageChannelIndex(QString name) const
{
    for (int i = 0; i < currentMontage.size(); ++i) {
        // The first case-insensitive match wins; with no match the result is -1.
        if (currentMontage.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QList<int> RizevuCore::channelIndexesFromNameString(QString names) const
{
    QList<int> result;
    // Parts are not trimmed, so in "Fp1, O1" the part " O1" does not match O1. Duplicate names
    // give repeated indexes.
    for (const QString &part : names.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        const int index = getMontageChannelIndex(part);
        if (index >= 0)
            result << index;
    }
    return result;
}

MontageChannel RizevuCore::montageChannel(int index) const
{
    // An out-of-range index gives a default-constructed channel.
    if (index < 0 || index >= currentMontage.size())
        return MontageChannel();
    return currentMontage.at(index);
}

QList<AbstractFilter *> RizevuCore::channelFilterChain(int channel) const
{
    if (channel < 0 || channel >= channelFilters.size())
        return {};
    // Returns the filter pointers themselves; the core still owns them and deletes them at the
    // next rebuild.
    return channelFilters.at(channel);
}

// ---- global filter values

void RizevuCore::setLPF(float value, bool rebuildNow)
{
    // Negative values clamp to 0, which turns that filter off at the rebuild. With rebuildNow
    // false the value waits for the next recreateDataAndFilters(true).
    lpf = std::max(0.0f, value);
    if (rebuildNow)
        recreateDataAndFilters(true);
}

void RizevuCore::setHPF(float value, bool rebuildNow)
{
    hpf = std::max(0.0f, value);
    if (rebuildNow)
        recreateDataAndFilters(true);
}

void RizevuCore::setBSF(float value, bool rebuildNow)
{
    bsf = std::max(0.0f, value);
    if (rebuildNow)
        recreateDataAndFilters(true);
}

void RizevuCore::setBSF2(float value, bool rebuildNow)
{
    bsf2 = std::max(0.0f, value);
    if (rebuildNow)
        recreateDataAndFilters(true);
}

// Always rebuilds with defaults, so on ordinary devices per-channel filter edits are overwritten
// with these values.
void RizevuCore::setFilters(float lpf_, float hpf_, float bsf_, float bsf2_)
{
    lpf = std::max(0.0f, lpf_);
    hpf = std::max(0.0f, hpf_);
    bsf = std::max(0.0f, bsf_);
    bsf2 = std::max(0.0f, bsf2_);
    recreateDataAndFilters(true);
}

void RizevuCore::getFilters(float &lpf_, float &hpf_, float &bsf_, float &bsf2_) const
{
    lpf_ = lpf;
    hpf_ = hpf;
    bsf_ = bsf;
    bsf2_ = bsf2;
}

void RizevuCore::setLPFOrder(int order, bool rebuildNow)
{
    // Orders are kept to 1..8; e.g. 12 becomes 8.
    lpfOrder = std::clamp(order, 1, 8);
    if (rebuildNow)
        recreateDataAndFilters(true);
}

void RizevuCore::setHPFOrder(int order, bool rebuildNow)
{
    hpfOrder = std::clamp(order, 1, 8);
    if (rebuildNow)
        recreateDataAndFilters(true);
}

// ---- per-channel values

void RizevuCore::setFilter(Filters kind, int channel, float value, bool rebuildNow)
{
    // Values are not clamped here, unlike the global setters. BSF sets only the first notch. The
    // rebuild skips defaults, so the edit is not overwritten by global values.
    if (channel < 0 || channel >= currentMontage.size())
        return;
    MontageChannel &ch = currentMontage[channel];
    switch (kind) {
    case HPF:
        ch.HP = value;
        break;
    case LPF:
        ch.LP = value;
        break;
    case BSF:
        ch.BS = value;
        break;
    }
    if (rebuildNow)
        recreateDataAndFilters(false);
}

float RizevuCore::getFilter(Filters kind, int channel) const
{
    if (channel < 0 || channel >= currentMontage.size())
        return 0;
    const MontageChannel &ch = currentMontage.at(channel);
    switch (kind) {
    case HPF:
        return float(ch.HP);
    case LPF:
        return float(ch.LP);
    case BSF:
        return float(ch.BS);
    }
    return 0;
}

void RizevuCore::setChannelScale(int channel, double value, bool rebuildNow)
{
    if (channel < 0 || channel >= currentMontage.size())
        return;
    // The live pass multiplies by scale before it adds the offset.
    currentMontage[channel].scale = value;
    if (rebuildNow)
        recreateDataAndFilters(false);
}

void RizevuCore::setChannelVisualScale(int channel, double value, bool rebuildNow)
{
    if (channel < 0 || channel >= currentMontage.size())
        return;
    currentMontage[channel].visualScale = value;
    if (rebuildNow)
        recreateDataAndFilters(false);
    // The signal goes out whether or not a rebuild was asked for.
    emit channelVisualScaleChanged(channel, value);
}

void RizevuCore::setChannelOffset(int channel, double value, bool rebuildNow)
{
    if (channel < 0 || channel >= currentMontage.size())
        return;
    currentMontage[channel].offset = value;
    if (rebuildNow)
        recreateDataAndFilters(false);
}

double RizevuCore::getChannelScale(int channel) const
{
    // An out-of-range index reads as 1.0, the scale that leaves samples unchanged.
    if (channel < 0 || channel >= currentMontage.size())
        return 1.0;
    return currentMontage.at(channel).scale;
}

double RizevuCore::getChannelVisualScale(int channel) const
{
    if (channel < 0 || channel >= currentMontage.size())
        return 1.0;
    return currentMontage.at(channel).visualScale;
}

double RizevuCore::getChannelOffset(int channel) const
{
    if (channel < 0 || channel >= currentMontage.size())
        return 1.0;
    return currentMontage.at(channel).offset;
}
