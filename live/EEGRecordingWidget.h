#pragma once

#include "foundation/ConnectionHelper.h"

#include <QPointer>
#include <QWidget>

class CorvaneModel;
class QLabel;
class QPushButton;
class QStackedWidget;
class RizevuCore;

// The recording controls of the device page: a record button that becomes a
// stop button showing the elapsed time, and beside it a pause button that
// becomes a continue button while the recording is paused. The record goes
// into the model's current record folder under a name made of its start
// time (milliseconds included).
//
// The controls show only what the core reports: they change state when its
// recording signals come back, never on the click itself. A recording the
// core refuses to open (or ends because a file cannot be written) leaves them
// in the not-recording state with the core's reason shown beside them.
class EEGRecordingWidget : public QWidget
{
    Q_OBJECT
public:
    // A null model or core leaves the widget empty.
    EEGRecordingWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent = nullptr);

    // The base path of a recording started now from the folder: the folder
    // with "/" after it (nothing for an empty folder), then the start time
    // "yyyy.MM.dd-hh.mm.ss.zzz"; no suffix.
    static QString recordBasePath(const QString &folder);

    QPushButton *recordButton() const { return m_recordButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    QPushButton *pauseButton() const { return m_pauseButton; }
    QPushButton *continueButton() const { return m_continueButton; }
    QStackedWidget *recordStopStack() const { return m_recordStack; }
    QStackedWidget *pauseContinueStack() const { return m_pauseStack; }
    // The reason of the last refused or failed recording (or of a file of
    // the running recording that failed), whole, word-wrapped, also as its
    // tooltip; hidden otherwise. Cleared when the next recording starts.
    // Beside the buttons unless the owner places it in a layout of its own.
    QLabel *failureLabel() const { return m_failureLabel; }

signals:
    // After every refresh, with whether a recording is open.
    void recordingChanged(bool recording);

private:
    void startRecording();
    void refresh();
    void showFailure(const QString &reason);
    void setFailureShown(bool shown);

    CorvaneModel *m_model = nullptr;
    QPointer<RizevuCore> m_core;
    QPushButton *m_recordButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QPushButton *m_continueButton = nullptr;
    QStackedWidget *m_recordStack = nullptr;
    QStackedWidget *m_pauseStack = nullptr;
    QLabel *m_failureLabel = nullptr;
    ConnectionHelper m_connections;
};
