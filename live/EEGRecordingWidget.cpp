/*
 * Wraps the core's recording commands in two stacked button pairs and a failure label. Clicks only
 * call into the core. The core's recording signals, all connected queued, come back to refresh,
 * which reads isRecording and isRecordPaused, picks the visible page of each stack and then emits
 * recordingChanged. recordStarted clears any failure and puts the file path in the stop tooltip,
 * recordDurationChanged writes the elapsed time onto the stop button, and recordFailed shows the
 * reason. The connections to the core are collected in m_connections.
 */
#include "live/EEGRecordingWidget.h"

#include "app/CorvaneModel.h"
#include "core/RizevuCore.h"
#include "foundation/FileUtilities.h"
#include "kit/MediaHelper.h"
#include "kit/StyleHelper.h"
#include "records/RizevuCommon.h"
#include "records/edf/EDFReader.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Flat and left-aligned, 32 px high with a 24 px icon, so each button matches the 32 px height of
// the stack it sits in.
QPushButton *makeButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedHeight(32);
    button->setContentsMargins(0, 0, 0, 0);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 0; margin: 0;"));
    return button;
}

} // namespace

EEGRecordingWidget::EEGRecordingWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent)
    : QWidget(parent), m_model(model), m_core(core)
{
    // Without both, no buttons, stacks, label or layout are made, and every getter returns null.
    if (!model || !core)
        return;

    m_recordButton = makeButton(tr("Запись"));
    m_recordButton->setIcon(MediaHelper::icon(QStringLiteral(":/Images/record.svg")));
    // The tooltip shows the record folder as it was when the widget was built; a later change of
    // currentRecordFolder does not update it, though startRecording reads the current value.
    m_recordButton->setToolTip(QStringLiteral("<b>") + tr("Нажмите для начала записи EDF и CND файла") +
                               QStringLiteral("</b><br/><br/>") + tr("Файлы сохраняются в папку") +
                               QStringLiteral("<br/>") + model->currentRecordFolder.toHtmlEscaped());

    // No text yet: recordDurationChanged fills in the elapsed time while recording, and refresh
    // clears it when recording ends.
    m_stopButton = makeButton(QString());
    StyleHelper::SetButtonIcon(m_stopButton, QStringLiteral(":/Images/stop.svg"), QStringLiteral("#FFF"));

    m_pauseButton = makeButton(QString());
    m_pauseButton->setToolTip(tr("Приостановить запись"));
    m_pauseButton->setIcon(MediaHelper::icon(QStringLiteral(":/Images/pause-circle-red.svg")));

    m_continueButton = makeButton(QString());
    m_continueButton->setToolTip(tr("Продолжить запись"));
    m_continueButton->setIcon(MediaHelper::icon(QStringLiteral(":/Images/play-circle-red.svg")));

    // Holds the record page and the stop page; refresh switches between them by widget, not by
    // index.
    m_recordStack = new QStackedWidget();
    m_recordStack->addWidget(m_recordButton);
    m_recordStack->addWidget(m_stopButton);
    m_recordStack->setFixedHeight(32);
    m_recordStack->setContentsMargins(0, 0, 0, 0);

    m_pauseStack = new QStackedWidget();
    m_pauseStack->addWidget(m_pauseButton);
    m_pauseStack->addWidget(m_continueButton);
    m_pauseStack->setContentsMargins(0, 0, 0, 0);
    m_pauseStack->setFixedSize(32, 32);
    // Stays hidden until refresh finds an open recording.
    m_pauseStack->hide();

    // The reason is long (it names a file of the record and what to know
    // of it): it is shown whole, in as many lines as its width needs.
    m_failureLabel = new QLabel();
    m_failureLabel->setObjectName(QStringLiteral("accent"));
    m_failureLabel->setTextFormat(Qt::PlainText);
    // The label ignores its width hint, so a long reason never widens the row; height-for-width
    // makes it take the wrapped height.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    m_failureLabel->setSizePolicy(policy);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setContentsMargins(8, 2, 8, 2);
    m_failureLabel->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pauseStack, 1);
    layout->addWidget(m_recordStack, 1);
    // The reason takes the room the header has (unless the owner places it
    // elsewhere); the stretch after it keeps the buttons at their size while
    // there is none.
    layout->addWidget(m_failureLabel, 100);
    layout->addStretch(1);
    setMinimumWidth(100);
    setContentsMargins(0, 0, 0, 0);

    connect(m_recordButton, &QPushButton::clicked, this, &EEGRecordingWidget::startRecording);
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        // m_core is a QPointer, so clicks after the core is deleted do nothing.
        if (m_core)
            m_core->stopRecord();
    });
    connect(m_pauseButton, &QPushButton::clicked, this, [this] {
        if (m_core)
            m_core->pauseRecord();
    });
    connect(m_continueButton, &QPushButton::clicked, this, [this] {
        if (m_core)
            m_core->continueRecord(QStringLiteral("PAUSED"));
    });

    // Queued connections run refresh through this widget's event loop on its own thread, whichever
    // thread the core emits from, and the core's state is read when the event is handled.
    m_connections << connect(core, &RizevuCore::recordPaused, this, &EEGRecordingWidget::refresh, Qt::QueuedConnection);
    m_connections << connect(core, &RizevuCore::recordContinued, this, &EEGRecordingWidget::refresh,
                             Qt::QueuedConnection);
    m_connections << connect(core, &RizevuCore::isRecordingChanged, this, &EEGRecordingWidget::refresh,
                             Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::recordStarted, this,
        [this](const QString &path) {
            setFailureShown(false);
            // The path is HTML-escaped because the tooltip is built as rich text.
            m_stopButton->setToolTip(tr("Нажмите, что остановить запись файла:") + QStringLiteral("<br/>") +
                                     path.toHtmlEscaped());
            refresh();
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::recordDurationChanged, this,
        [this](float seconds) { m_stopButton->setText(EDFReader::timeToText(seconds, false)); }, Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::recordFailed, this, [this](const QString &, const QString &reason) { showFailure(reason); },
        Qt::QueuedConnection);
    // Sets the first pages from the core's state, so a widget built during a running recording
    // shows stop and pause at once.
    refresh();
}

QString EEGRecordingWidget::recordBasePath(const QString &folder)
{
    const QString time = RizevuCommon::dateTimeFileString(QDateTime::currentDateTime(), true);
    // An empty folder gives the bare time string, with no separator in front of it.
    return (folder.isEmpty() ? QString() : FileUtilities::FolderSlash(folder)) + time;
}

void EEGRecordingWidget::startRecording()
{
    if (!m_core)
        return;
    // The previous reason is hidden on every attempt; if the core refuses this one, recordFailed
    // shows the new reason.
    setFailureShown(false);
    m_core->startRecord(recordBasePath(m_model->currentRecordFolder), true);
}

void EEGRecordingWidget::showFailure(const QString &reason)
{
    // The reason is also written to the debug log.
    qDebug() << "Recording failed:" << reason;
    m_failureLabel->setText(reason);
    m_failureLabel->setToolTip(reason);
    setFailureShown(true);
}

void EEGRecordingWidget::setFailureShown(bool shown)
{
    m_failureLabel->setVisible(shown);
}

void EEGRecordingWidget::refresh()
{
    if (!m_core)
        return;
    const bool recording = m_core->isRecording();
    const bool paused = m_core->isRecordPaused();
    // When recording ends, the pause stack hides and keeps its page; the next refresh during a
    // recording sets the page again.
    m_pauseStack->setVisible(recording);
    if (recording) {
        m_recordStack->setCurrentWidget(m_stopButton);
        m_pauseStack->setCurrentWidget(paused ? m_continueButton : m_pauseButton);
    } else {
        m_recordStack->setCurrentWidget(m_recordButton);
        // Clearing the text means the next recording's stop button starts blank until the first
        // duration signal arrives.
        m_stopButton->setText(QString());
    }
    // Stack visibility may have changed, so the layout is asked to re-space the row.
    if (layout())
        layout()->update();
    // Emitted even when nothing changed, so listeners get repeats.
    emit recordingChanged(recording);
}
