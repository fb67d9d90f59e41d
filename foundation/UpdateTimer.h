#pragma once

#include <QObject>

class QTimer;

// Collapses bursts of update requests into one update() signal. Each request
// restarts the timer until the requests since the last update reach the maximum;
// from then on the burst no longer postpones the update.
class UpdateTimer : public QObject
{
    Q_OBJECT
public:
    explicit UpdateTimer(unsigned char timeout, unsigned char maxUpdates, QObject *parent = nullptr);

    void initialize();
    void setTimeout(unsigned char timeout);
    void setMaxUpdates(unsigned char maxUpdates);
    unsigned char timeout() const { return m_timeout; }
    unsigned char maxUpdates() const { return m_maxUpdates; }
    // Requests since the last update (8-bit, wrapping from 255 to 0).
    unsigned char requestCount() const { return m_requestCount; }
    bool isPending() const;

    void setInfoValue(int value) { m_infoValue = value; }
    int getInfoValue() const { return m_infoValue; }
    void setInfoObject(QObject *object) { m_infoObject = object; }
    QObject *getInfoObject() const { return m_infoObject; }

signals:
    void update();

public slots:
    // One request.
    void start();
    // Stops a pending update; the request count stays.
    void cancel();

private slots:
    void timerTimeout();
    void restartTimer();

private:
    QTimer *m_timer = nullptr;
    unsigned char m_maxUpdates;
    unsigned char m_requestCount = 0;
    unsigned char m_timeout;
    int m_infoValue = 0;
    QObject *m_infoObject = nullptr;
};
