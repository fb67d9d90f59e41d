#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QGridLayout;

// A fixed-size picture that shows one of several named states: an SVG state
// as a flat icon button, any other image as a label scaled to the widget.
class MultiStateImageWidget : public QWidget
{
    Q_OBJECT
public:
    MultiStateImageWidget(int width, int height, QWidget *parent = nullptr);

    // Adds the state or replaces its image path.
    void addState(QString state, QString imagePath);
    // Unknown states and the current one are ignored.
    void setState(QString state);
    QString getCurrentState() const { return m_currentState; }
    QWidget *contentWidget() const { return m_content; }

signals:
    void stateChanged(QString state);

private:
    QMap<QString, QString> m_states;
    QWidget *m_content = nullptr;
    QString m_currentState;
    QGridLayout *m_layout = nullptr;
};
