#pragma once

#include "app/AmbrelCommon.h"
#include "app/SidecarText.h"
#include "app/settings/BoundedSetting.h"
#include "foundation/settings/KRSettings.h"

#include <QList>
#include <QString>

// The sidecar settings of one record, saved beside it as the record file's
// path followed by ".settings": the subject's name and a comment, the ECG
// template, the channel to analyse (1-based), the record's filter cut-offs and
// its scale. Every key is written to the file; every effective change is
// saved at once. Int and float setters bound the value to the key's range.
class PostProcessingSettings : public KRSettings
{
    Q_OBJECT

    Q_CLASSINFO("PatientNameEditable", "true")
    Q_CLASSINFO("PatientNameDefault", "\"\"")
    Q_PROPERTY(QString PatientName READ getPatientName WRITE setPatientName RESET resetPatientName NOTIFY
                   changedPatientName)

    Q_CLASSINFO("PatientCommentEditable", "true")
    Q_CLASSINFO("PatientCommentDefault", "\"\"")
    Q_PROPERTY(QString PatientComment READ getPatientComment WRITE setPatientComment RESET resetPatientComment NOTIFY
                   changedPatientComment)

    Q_CLASSINFO("ECGTemplateEditable", "true")
    Q_CLASSINFO("ECGTemplateDefault", "AmbrelCommon::ECGProcessingTemplate::Human")
    Q_PROPERTY(AmbrelCommon::ECGProcessingTemplate ECGTemplate READ getECGTemplate WRITE setECGTemplate RESET
                   resetECGTemplate NOTIFY changedECGTemplate)

    Q_CLASSINFO("ChannelIndexEditable", "true")
    Q_CLASSINFO("ChannelIndexDefault", "1")
    Q_CLASSINFO("ChannelIndexMinimum", "1")
    Q_CLASSINFO("ChannelIndexMaximum", "100")
    Q_CLASSINFO("ChannelIndexStep", "1")
    Q_PROPERTY(int ChannelIndex READ getChannelIndex WRITE setChannelIndex RESET resetChannelIndex NOTIFY
                   changedChannelIndex)

    Q_CLASSINFO("HPFEditable", "true")
    Q_CLASSINFO("HPFDefault", "0.0f")
    Q_CLASSINFO("HPFMinimum", "0.0f")
    Q_CLASSINFO("HPFMaximum", "200.0f")
    Q_CLASSINFO("HPFStep", "0.1f")
    Q_CLASSINFO("HPFSuffix", "Hz")
    Q_CLASSINFO("HPFDescription", "High pass filter")
    Q_PROPERTY(float HPF READ getHPF WRITE setHPF RESET resetHPF NOTIFY changedHPF)

    Q_CLASSINFO("LPFEditable", "true")
    Q_CLASSINFO("LPFDefault", "0.0f")
    Q_CLASSINFO("LPFMinimum", "0.0f")
    Q_CLASSINFO("LPFMaximum", "200.0f")
    Q_CLASSINFO("LPFStep", "0.1f")
    Q_CLASSINFO("LPFSuffix", "Hz")
    Q_CLASSINFO("LPFDescription", "Low pass filter")
    Q_PROPERTY(float LPF READ getLPF WRITE setLPF RESET resetLPF NOTIFY changedLPF)

    Q_CLASSINFO("BSFEditable", "true")
    Q_CLASSINFO("BSFDefault", "0.0f")
    Q_CLASSINFO("BSFMinimum", "0.0f")
    Q_CLASSINFO("BSFMaximum", "200.0f")
    Q_CLASSINFO("BSFStep", "0.1f")
    Q_CLASSINFO("BSFSuffix", "Hz")
    Q_CLASSINFO("BSFDescription", "Band stop filter")
    Q_PROPERTY(float BSF READ getBSF WRITE setBSF RESET resetBSF NOTIFY changedBSF)

    Q_CLASSINFO("ScaleEditable", "true")
    Q_CLASSINFO("ScaleDefault", "1.0f")
    Q_CLASSINFO("ScaleMinimum", "-100.0f")
    Q_CLASSINFO("ScaleMaximum", "200.0f")
    Q_CLASSINFO("ScaleStep", "0.1f")
    Q_PROPERTY(float Scale READ getScale WRITE setScale RESET resetScale NOTIFY changedScale)

public:
    // A settings object over the sidecar file (auto-save, XML); the file is
    // not read until reload().
    explicit PostProcessingSettings(QString filePath);

    Q_INVOKABLE QString getPatientName() const { return patientName.value; }
    Q_INVOKABLE QString getPatientComment() const { return patientComment.value; }
    Q_INVOKABLE AmbrelCommon::ECGProcessingTemplate getECGTemplate() const { return ecgTemplate.value; }
    Q_INVOKABLE int getChannelIndex() const { return channelIndex.value; }
    Q_INVOKABLE float getHPF() const { return hpf.value; }
    Q_INVOKABLE float getLPF() const { return lpf.value; }
    Q_INVOKABLE float getBSF() const { return bsf.value; }
    Q_INVOKABLE float getScale() const { return scale.value; }

    // After reload(): when the sidecar names the states of an interrupted
    // save and the record's data match neither (another program changed the
    // record since), a message for the user that names the filters of both
    // (HPF, LPF, BSF, scale), so that they can be set again; empty otherwise.
    QString unmatchedStatesText() const;

public slots:
    void setPatientName(QString value);
    void setPatientComment(QString value);
    void setECGTemplate(AmbrelCommon::ECGProcessingTemplate value);
    void setChannelIndex(int value);
    void setHPF(float value);
    void setLPF(float value);
    void setBSF(float value);
    void setScale(float value);

    void resetPatientName();
    void resetPatientComment();
    void resetECGTemplate();
    void resetChannelIndex();
    void resetHPF();
    void resetLPF();
    void resetBSF();
    void resetScale();

signals:
    void changedPatientName(QString value);
    void changedPatientComment(QString value);
    void changedECGTemplate(AmbrelCommon::ECGProcessingTemplate value);
    void changedChannelIndex(int value);
    void changedHPF(float value);
    void changedLPF(float value);
    void changedBSF(float value);
    void changedScale(float value);

protected:
    // The record whose sidecar the file is (its path less ".settings"): a
    // new sidecar is no more readable than the record.
    QString madeFor(const QString &path) const override;
    // A sidecar written by a save that may not have ended names the states
    // of its record (see SidecarText): the record's digest chooses the one
    // whose filters are read; without a match the keys stand as read (the
    // saved state, whose data hold the filters), and unmatchedStatesText()
    // says so.
    void readMore(const QByteArray &bytes) override;
    // A sidecar whose name the file system refuses: the record's name
    // leaves no room for it, and only a shorter record name helps.
    QString failedSaveOutcome() const override;

private:
    QList<SidecarText::RecordState> m_unmatchedStates;
    PlainSetting<QString> patientName{QString()};
    PlainSetting<QString> patientComment{QString()};
    PlainSetting<AmbrelCommon::ECGProcessingTemplate> ecgTemplate{AmbrelCommon::Human};
    BoundedSetting<int> channelIndex{1, 1, 100, 1};
    BoundedSetting<float> hpf{0.0f, 0.0f, 200.0f, 0.1f};
    BoundedSetting<float> lpf{0.0f, 0.0f, 200.0f, 0.1f};
    BoundedSetting<float> bsf{0.0f, 0.0f, 200.0f, 0.1f};
    BoundedSetting<float> scale{1.0f, -100.0f, 200.0f, 0.1f};
};
