/*
 * Holds the number helpers shared by the numeric views, and the int, double and slider views
 * themselves. Each view builds its editor from the description's range, step, decimals, suffix and
 * prefix. It connects the editor's valueChanged to write the number into the description, then
 * calls metaValueChanged once. metaValueChanged shows a value under a signal blocker, so showing
 * never writes. It also sets the default button; each view compares with the default in its own
 * way: the int view as a base-10 number, the double view in the property's precision, the slider
 * view as text.
 */
#include "kit/properties/NumericPropertyViews.h"

#include "foundation/TextHelper.h"
#include "foundation/settings/AbstractMetaDescription.h"

#include <QHBoxLayout>
#include <QMetaType>
#include <QSlider>
#include <QSpinBox>

#include <climits>
#include <cmath>

namespace PropertyNumbers {

int cutToInt(double value)
{
    // Checked before converting, because converting NaN or an out-of-range double to int is
    // undefined behaviour.
    if (std::isnan(value))
        return 0;
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    // int() cuts toward zero: 3.9 gives 3, -3.9 gives -3, and 1e10 has already become INT_MAX
    // above.
    return int(value);
}

double minimumOf(const AbstractMetaDescription *description)
{
    // These are INT_MIN and INT_MAX as doubles.
    return description->hasMinimum ? description->minimum : -2147483648.0;
}

double maximumOf(const AbstractMetaDescription *description)
{
    return description->hasMaximum ? description->maximum : 2147483647.0;
}

int decimalsOf(const AbstractMetaDescription *description)
{
    bool ok = false;
    // Base 10, so "08" reads as 8. A missing attribute or a text such as "two" fails to parse and
    // gives 2.
    const int decimals = description->attributes.value(QStringLiteral("Precision")).toInt(&ok, 10);
    return ok ? decimals : 2;
}

} // namespace PropertyNumbers

using namespace PropertyNumbers;

// ---------------------------------------------------------------------------

IntPropertyView::IntPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QSpinBox(this);
    // The limits are cut toward zero: a minimum of 1.5 becomes 1.
    m_editor->setRange(description->hasMinimum ? cutToInt(description->minimum) : INT_MIN,
                       description->hasMaximum ? cutToInt(description->maximum) : INT_MAX);
    if (description->hasStep)
        m_editor->setSingleStep(cutToInt(description->step));
    // The value is set before the connection below, so showing it writes nothing.
    m_editor->setValue(description->getValue().toInt());
    if (!description->suffix.isEmpty())
        m_editor->setSuffix(translatedSuffixOrPrefix(description->suffix));
    if (!description->prefix.isEmpty())
        m_editor->setPrefix(translatedSuffixOrPrefix(description->prefix));
    connect(m_editor, &QSpinBox::valueChanged, this, [this](int value) { m_description->setValue(value); });
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *IntPropertyView::getEditor()
{
    return m_editor;
}

void IntPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

void IntPropertyView::up()
{
    // Without "Step" the arrows do nothing, even though the spin box still steps by 1.
    if (m_editor && m_description->hasStep)
        m_editor->stepUp();
}

void IntPropertyView::down()
{
    if (m_editor && m_description->hasStep)
        m_editor->stepDown();
}

void IntPropertyView::metaValueChanged(QVariant value)
{
    if (m_editor) {
        // Blocked, so showing the value does not run the valueChanged lambda.
        const QSignalBlocker blocker(m_editor);
        m_editor->setValue(value.toInt());
    }
    // Numbers, not texts: a default written "060" is the value 60.
    setDefaultButtonChecked(value.toInt() == m_description->defaultValue.toInt(nullptr, 10));
}

// ---------------------------------------------------------------------------

DoubleSpinBoxWithSuggestions::DoubleSpinBoxWithSuggestions(QWidget *parent)
    : QDoubleSpinBox(parent)
{
}

void DoubleSpinBoxWithSuggestions::setSuggestions(QList<double> suggestions)
{
    m_suggestions = suggestions;
}

void DoubleSpinBoxWithSuggestions::stepBy(int steps)
{
    // Without suggestions the box steps by its single step.
    if (m_suggestions.isEmpty()) {
        QDoubleSpinBox::stepBy(steps);
        return;
    }
    const double current = value();
    int nearest = 0;
    // The nearest suggestion is found by absolute distance. A tie keeps the earlier one, since the
    // test is strict. Example: with 0, 50, 60 and a value of 52, the nearest is 50 at position 1.
    for (int i = 1; i < m_suggestions.size(); ++i)
        if (std::abs(m_suggestions.at(i) - current) < std::abs(m_suggestions.at(nearest) - current))
            nearest = i;
    // Steps go by list position, not by size: from 50, one step up gives 60, and five steps down
    // stop at position 0, giving 0. The sum is made in qint64 so that a large steps cannot
    // overflow int.
    const qint64 target = qBound<qint64>(0, qint64(nearest) + steps, m_suggestions.size() - 1);
    // setValue still clamps the suggestion into the spin box's range.
    setValue(m_suggestions.at(int(target)));
}

// ---------------------------------------------------------------------------

DoublePropertyView::DoublePropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new DoubleSpinBoxWithSuggestions(this);
    // Decimals first: the spin box rounds its range and value to them.
    m_editor->setDecimals(decimalsOf(description));
    m_editor->setRange(minimumOf(description), maximumOf(description));
    // Without "Step" the step is 1.0.
    m_editor->setSingleStep(description->hasStep ? description->step : 1.0);
    m_editor->setValue(description->getValue().toDouble());
    if (!description->suffix.isEmpty())
        m_editor->setSuffix(translatedSuffixOrPrefix(description->suffix));
    if (!description->prefix.isEmpty())
        m_editor->setPrefix(translatedSuffixOrPrefix(description->prefix));

    const QString suggestionText = description->attributes.value(QStringLiteral("Suggestions"));
    if (!suggestionText.isEmpty()) {
        QList<double> suggestions;
        // Parts are trimmed and any that is not a number is dropped: "0, 50, x, 60" gives 0, 50,
        // 60. If every part is dropped, the list is empty and ordinary stepping applies.
        for (const QString &part : TextHelper::splitAndTrim(suggestionText, QStringLiteral(","))) {
            bool ok = false;
            const double number = part.toDouble(&ok);
            if (ok)
                suggestions << number;
        }
        m_editor->setSuggestions(suggestions);
    }

    // Connected after setValue, so the initial value is not written back.
    connect(m_editor, &QDoubleSpinBox::valueChanged, this, [this](double value) { m_description->setValue(value); });
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *DoublePropertyView::getEditor()
{
    return m_editor;
}

void DoublePropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
}

void DoublePropertyView::up()
{
    // stepUp and stepDown go through stepBy, so suggestions apply here too.
    if (m_editor)
        m_editor->stepUp();
}

void DoublePropertyView::down()
{
    if (m_editor)
        m_editor->stepDown();
}

void DoublePropertyView::metaValueChanged(QVariant value)
{
    if (m_editor) {
        const QSignalBlocker blocker(m_editor);
        m_editor->setValue(value.toDouble());
    }
    // A default text that is not a number reads as 0.
    const double defaultNumber = m_description->defaultValue.toDouble();
    // A float property holds its default in float precision (0.1f is not the
    // double 0.1): compare in the property's own precision.
    const bool isDefault = value.typeId() == QMetaType::Float ? float(defaultNumber) == value.toFloat()
                                                              : defaultNumber == value.toDouble();
    setDefaultButtonChecked(isDefault);
}

// ---------------------------------------------------------------------------

SliderPropertyView::SliderPropertyView(AbstractMetaDescription *description, QWidget *parent)
    : BasePropertyView(description, parent)
{
    m_editor = new QWidget(this);
    auto *layout = new QHBoxLayout(m_editor);
    // The spin box gets stretch 100 and the slider 0; the spin box sits at the left of its cell.
    m_slider = new QSlider(Qt::Horizontal, m_editor);
    m_spinBox = new QSpinBox(m_editor);
    layout->addWidget(m_slider, 0);
    layout->addWidget(m_spinBox, 100, Qt::AlignLeft);

    // Without limits the range is 0 to 100; given limits are cut toward zero.
    const int minimum = description->hasMinimum ? cutToInt(description->minimum) : 0;
    const int maximum = description->hasMaximum ? cutToInt(description->maximum) : 100;
    const int step = description->hasStep ? cutToInt(description->step) : 1;
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(step);
    m_spinBox->setRange(minimum, maximum);
    m_spinBox->setSingleStep(step);
    // Unit texts as they stand, translated under "Generic".
    if (!description->suffix.isEmpty())
        m_spinBox->setSuffix(genericText(description->suffix));
    if (!description->prefix.isEmpty())
        m_spinBox->setPrefix(genericText(description->prefix));

    // One lambda serves both widgets. Neither widget is connected to the other.
    auto write = [this](int value) { m_description->setValue(value); };
    connect(m_spinBox, &QSpinBox::valueChanged, this, write);
    connect(m_slider, &QSlider::valueChanged, this, write);
    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *SliderPropertyView::getEditor()
{
    return m_editor;
}

void SliderPropertyView::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
    // metaValueChanged checks only m_editor, so all three pointers are nulled together.
    m_slider = nullptr;
    m_spinBox = nullptr;
}

void SliderPropertyView::metaValueChanged(QVariant value)
{
    if (m_editor) {
        // Both are blocked, so moving one widget here does not write or pull the other.
        const QSignalBlocker sliderBlocker(m_slider);
        const QSignalBlocker spinBlocker(m_spinBox);
        m_slider->setValue(value.toInt());
        m_spinBox->setValue(value.toInt());
    }
    // Texts, not numbers.
    setDefaultButtonChecked(value.toString() == m_description->defaultValue);
}
