#pragma once

#include <QString>
#include <QWidget>

class GeneralDataProvider;

// Base of panels that work on a time range (in milliseconds) of a recorded
// file. The provider is not owned. Setting the provider calls onDataChanged;
// setting the range (or one of its ends) calls onRangeChanged.
class ViewRecordPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ViewRecordPanel(QWidget *parent = nullptr);

    void setDataProvider(GeneralDataProvider *provider);
    void setRange(int startMs, int endMs);
    void setStartMs(int ms);
    void setEndMs(int ms);

    GeneralDataProvider *dataProvider() const { return m_provider; }
    int startMs() const { return m_startMs; }
    int endMs() const { return m_endMs; }

public slots:
    virtual QString title() = 0;
    virtual QString iconPath() = 0;
    virtual void recalculate() = 0;
    virtual void onDataChanged() = 0;
    virtual void onRangeChanged() = 0;

signals:
    void dataRangeSelected(int startMs, int endMs);

protected:
    int m_startMs = 0;
    int m_endMs = 0;
    GeneralDataProvider *m_provider = nullptr;
};
