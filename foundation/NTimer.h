#pragma once

#include <QTimer>

// A QTimer that leaves a trace on the debug output when a named instance is
// stopped and whenever an instance is destroyed.
class NTimer : public QTimer
{
    Q_OBJECT
public:
    explicit NTimer(QObject *parent = nullptr);
    ~NTimer() override;

public slots:
    void start(int msec);
    void start();
    // Writes "<name>" stopped for a named timer, then stops.
    void stop();
};
