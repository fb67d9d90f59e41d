#pragma once

#include "kit/properties/BasePropertyView.h"

#include <QDoubleSpinBox>
#include <QList>

class QSlider;
class QSpinBox;

// An integer setting in a spin box. The range and step come from the
// "Minimum", "Maximum" and "Step" attributes (cut toward zero); without them
// the spin box spans the whole int range with step 1.
class IntPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    IntPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;
    // Step only a property that declares "Step".
    void up() override;
    void down() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    QSpinBox *m_editor = nullptr;
};

// A floating-point spin box that, given a list of suggested values, steps
// from the suggestion nearest to its value to the next one instead of adding
// the single step.
class DoubleSpinBoxWithSuggestions : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit DoubleSpinBoxWithSuggestions(QWidget *parent = nullptr);

    void setSuggestions(QList<double> suggestions);
    QList<double> suggestions() const { return m_suggestions; }

    void stepBy(int steps) override;

private:
    QList<double> m_suggestions;
};

// A float or double setting. "Precision" gives the number of decimals (2
// otherwise); "Suggestions" ("0, 50, 60") the values the arrows step through.
class DoublePropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    DoublePropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;
    void up() override;
    void down() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    DoubleSpinBoxWithSuggestions *m_editor = nullptr;
};

// An integer setting in a horizontal slider beside a spin box. Both follow
// the value through the description. Without "Minimum", "Maximum" or "Step"
// the range is 0 to 100 and the step 1.
class SliderPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    SliderPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QSpinBox *spinBox() const { return m_spinBox; }

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    QWidget *m_editor = nullptr;
    QSlider *m_slider = nullptr;
    QSpinBox *m_spinBox = nullptr;
};

namespace PropertyNumbers {
// The number cut toward zero and kept within the int range.
int cutToInt(double value);
// The minimum and maximum of a description, or the whole int range where absent.
double minimumOf(const AbstractMetaDescription *description);
double maximumOf(const AbstractMetaDescription *description);
// "Precision" read as a base-10 int; 2 when absent or not a number.
int decimalsOf(const AbstractMetaDescription *description);
} // namespace PropertyNumbers
