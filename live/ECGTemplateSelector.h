#pragma once

#include <QWidget>

class PropertyListControl;

// A one-line editor of the application setting ECGTemplate (Human or
// Rodent), without its header. Without an application model it stays empty.
class ECGTemplateSelector : public QWidget
{
    Q_OBJECT
public:
    explicit ECGTemplateSelector(QWidget *parent = nullptr);

    // The editor; null without an application model.
    PropertyListControl *control() const { return m_control; }

private:
    PropertyListControl *m_control = nullptr;
};
