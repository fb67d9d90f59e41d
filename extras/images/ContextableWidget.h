#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// A widget that shows some context object: setting the context (even the
// same one again) calls onContextChanged().
class ContextableWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *context READ getContext WRITE setContext NOTIFY contextChanged)
public:
    explicit ContextableWidget(QWidget *parent = nullptr);

    QObject *getContext() const { return m_context; }
    void setContext(QObject *context);

signals:
    void contextChanged(QObject *context);

protected:
    virtual void onContextChanged() = 0;

private:
    QPointer<QObject> m_context;
};
