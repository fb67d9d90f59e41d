/*
 * Reads and explains a record's sidecar settings file on top of KRSettings. madeFor() maps the
 * sidecar path back to its record. readMore() takes the states an interrupted save left in the
 * file and looks for the one whose digest matches the record's data; when it finds one it applies
 * that state's filters, and when none matches it keeps every state so that unmatchedStatesText()
 * can tell the user. failedSaveOutcome() explains a save that the file system refused for a
 * too-long name. The KR_SETTING lines at the end cover the eight keys of the header's property
 * list, in its order.
 */
#include "app/PostProcessingSettings.h"

#include "app/SidecarText.h"
#include "records/providers/RecordSave.h"

#include <QDebug>
#include <QDir>
#include <QtGlobal>

PostProcessingSettings::PostProcessingSettings(QString filePath) : KRSettings(filePath, true, nullptr, KRSettings::XML)
{
    // This runs on every construction; the keys themselves are read only later, by reload().
    AmbrelCommon::registerTypes();
    // Display names of the keys that have none among the application settings.
    Q_UNUSED(QT_TRANSLATE_NOOP("Generic", "PatientName"))
    Q_UNUSED(QT_TRANSLATE_NOOP("Generic", "PatientComment"))
    Q_UNUSED(QT_TRANSLATE_NOOP("Generic", "ChannelIndex"))
}

QString PostProcessingSettings::madeFor(const QString &path) const
{
    // For "/data/rec.edf.settings" the result is "/data/rec.edf". A path without this ending gives
    // an empty string, which failedSaveOutcome() takes as "not a sidecar".
    const QString ending = QStringLiteral(".settings");
    return path.endsWith(ending) ? path.left(path.size() - ending.size()) : QString();
}

void PostProcessingSettings::readMore(const QByteArray &bytes)
{
    // This is cleared first, so a reload whose file names no states, or names a matching one,
    // leaves nothing from an earlier read.
    m_unmatchedStates.clear();
    const QList<SidecarText::RecordState> states = SidecarText::readRecordStates(bytes);
    if (states.isEmpty())
        return;
    const QString record = madeFor(getFilepath());
    const QByteArray digest = RecordSave::digestOf(record);
    // Each stored digest, lowercased by readRecordStates, is compared byte for byte with the
    // record's digest. The first match wins, and its four values go through the setters, replacing
    // the keys just read.
    for (const SidecarText::RecordState &state : states) {
        if (state.digest != digest)
            continue;
        setHPF(state.hpf);
        setLPF(state.lpf);
        setBSF(state.bsf);
        setScale(state.scale);
        return;
    }
    // When nothing matches, the keys keep the values the base class read, and all the states are
    // kept for unmatchedStatesText().
    qWarning() << "PostProcessingSettings: no state named in" << getFilepath()
               << "describes the data of its record; its keys are read as they stand";
    m_unmatchedStates = states;
}

QString PostProcessingSettings::failedSaveOutcome() const
{
    // The special text is given only for a too-long name on a path ending in ".settings"; every
    // other failure gets the base class's text.
    if (!nameTooLong() || madeFor(getFilepath()).isEmpty())
        return KRSettings::failedSaveOutcome();
    return tr("It is the settings file of its record: the record's name followed by \".settings\", for which the "
              "record's name leaves no room. The record's settings and the changes made to them (peaks, segments, "
              "filters, subject) are not saved while the record keeps this name. Rename the record to a shorter "
              "name in the records tree, then open it again.");
}

QString PostProcessingSettings::unmatchedStatesText() const
{
    // At least two states are needed, because the first is shown as the state before the save and
    // the last as the saved one; zero or one state gives no text.
    if (m_unmatchedStates.size() < 2)
        return QString();
    // The float values are widened to double for QString::arg.
    const auto filters = [](const SidecarText::RecordState &state) {
        return tr("HPF %1 Hz, LPF %2 Hz, BSF %3 Hz, scale %4")
            .arg(double(state.hpf))
            .arg(double(state.lpf))
            .arg(double(state.bsf))
            .arg(double(state.scale));
    };
    return tr("The record %1 was changed by another program after a save of its filters was cut short: its data "
              "are neither those from before the save nor the saved ones. It opens with the filters of the saved "
              "record. Set the filters again as its data need them:\n\n"
              "Before the save (filters still to apply): %2\n"
              "Saved (filters in the data): %3")
        .arg(QDir::toNativeSeparators(madeFor(getFilepath())), filters(m_unmatchedStates.first()),
             filters(m_unmatchedStates.last()));
}

KR_SETTING(PostProcessingSettings, QString, PatientName, patientName)
KR_SETTING(PostProcessingSettings, QString, PatientComment, patientComment)
KR_SETTING(PostProcessingSettings, AmbrelCommon::ECGProcessingTemplate, ECGTemplate, ecgTemplate)
KR_SETTING(PostProcessingSettings, int, ChannelIndex, channelIndex)
KR_SETTING(PostProcessingSettings, float, HPF, hpf)
KR_SETTING(PostProcessingSettings, float, LPF, lpf)
KR_SETTING(PostProcessingSettings, float, BSF, bsf)
KR_SETTING(PostProcessingSettings, float, Scale, scale)
