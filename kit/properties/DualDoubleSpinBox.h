#pragma once

#include "kit/properties/BasePropertyView.h"

class QDoubleSpinBox;

// Two spin boxes for a setting made of two numbers: a size, a point of
// integers, a point of floating-point numbers, or a range (a point whose
// second number never falls below the first).
class DualDoubleSpinBox : public BasePropertyView
{
    Q_OBJECT
public:
    enum DualMode { DualMode_Size = 0, DualMode_Point = 1, DualMode_PointF = 2, DualMode_Range = 3 };
    Q_ENUM(DualMode)

    DualDoubleSpinBox(AbstractMetaDescription *description, DualMode mode, QWidget *parent = nullptr);

    DualMode mode() const { return m_mode; }
    QDoubleSpinBox *firstBox() const { return m_first; }
    QDoubleSpinBox *secondBox() const { return m_second; }

public slots:
    // The container of both boxes and their labels.
    QWidget *getEditor() override;
    // Removes the container with both boxes and their labels.
    void nullifyEditor() override;

protected slots:
    // The description's current value as two numbers (width and height, or x and y).
    void getValueD(double &first, double &second);
    void metaValueChanged(QVariant value) override;

private:
    void writeBack();

    DualMode m_mode;
    QWidget *m_editor = nullptr;
    QDoubleSpinBox *m_first = nullptr;
    QDoubleSpinBox *m_second = nullptr;
    double m_defaultFirst = 0;
    double m_defaultSecond = 0;
    bool m_hasDefault = false;
};
