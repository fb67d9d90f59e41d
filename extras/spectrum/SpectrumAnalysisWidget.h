#pragma once

#include "extras/spectrum/SpectrumAnalisysSettings.h"
#include "extras/spectrum/ViewRecordPanel.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QPushButton;
class QTableWidget;
class SpectrumAnalyzer;
class TimeEdit;

// The rhythm-spectrum table: for every channel of the record, one amplitude
// spectrum of the selected time range and from it five EEG rhythm values
// (alpha 8-14 Hz, beta 14-35, theta 4-8, delta 0.5-4, gamma 35-50, each band
// from <= f < to) of the kind chosen in the settings, and the channel's
// amplitude, half the range of its samples. Two time editors set the range;
// a help dialog explains the figures of the current range.
//
// A cell shows "-" while there is no value for the current range: before
// the first calculation, for a range of zero length, when the range is too
// short for a spectrum, and as the maximum of a band without values.
class SpectrumAnalysisWidget : public ViewRecordPanel
{
    Q_OBJECT
public:
    explicit SpectrumAnalysisWidget(QWidget *parent = nullptr);
    ~SpectrumAnalysisWidget() override;

    // Sums accumulated in double from the last element to the first.
    static double sum(const QList<float> &values);
    static double sumOfSquares(const QList<float> &values);

    SpectrumAnalisysSettings *settings() const { return m_settings.get(); }
    QTableWidget *table() const { return m_table; }
    TimeEdit *startEdit() const { return m_startEdit; }
    TimeEdit *endEdit() const { return m_endEdit; }
    QPushButton *helpButton() const { return m_helpButton; }
    // One per channel, in channel order; owned by the panel and replaced at every data change.
    QList<SpectrumAnalyzer *> analyzers() const { return m_analyzers; }
    // The help dialog's rich text for the current data and range.
    QString helpText() const;

public slots:
    QString title() override;
    QString iconPath() override;
    void recalculate() override;
    void onDataChanged() override;
    void onRangeChanged() override;
    // Opens a new help dialog (modal, without blocking); it deletes itself when closed.
    QDialog *showHelp();

private:
    void fillRow(SpectrumAnalyzer *analyzer, const QStringList &rhythms, int row,
                 const QMap<QString, float> &values);
    void clearAnalyzers();
    void setRowText(int row, int firstColumn, int endColumn, const QString &text);

    TimeEdit *m_startEdit = nullptr;
    TimeEdit *m_endEdit = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_helpButton = nullptr;
    QWidget *m_settingsEditor = nullptr;
    float m_samplingRate = 0;
    QStringList m_channelNames;
    QList<SpectrumAnalyzer *> m_analyzers;
    std::unique_ptr<SpectrumAnalisysSettings> m_settings;
    // Rows that got a spectrum during the running calculation.
    QSet<int> m_filledRows;
};
