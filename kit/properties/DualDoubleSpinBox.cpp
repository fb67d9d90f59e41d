/*
 * Keeps a setting made of two numbers in step with two spin boxes. getValueD splits the
 * description's variant into two doubles according to the mode. The constructor and
 * metaValueChanged push those doubles into the boxes. writeBack, connected to both boxes, rebuilds
 * a QPointF, QPoint or QSize and writes it. In range mode the second box's minimum is set to the
 * first box's value wherever the first is set, so the pair is never shown reversed. The default is
 * parsed once in the constructor and compared number by number.
 */
#include "kit/properties/DualDoubleSpinBox.h"

#include "foundation/settings/AbstractMetaDescription.h"
#include "kit/properties/NumericPropertyViews.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPoint>
#include <QPointF>
#include <QSize>

using namespace PropertyNumbers;

DualDoubleSpinBox::DualDoubleSpinBox(AbstractMetaDescription *description, DualMode mode, QWidget *parent)
    : BasePropertyView(description, parent)
    , m_mode(mode)
    , m_hasDefault(description->hasDefault)
{
    double first = 0;
    double second = 0;
    // This can run before the boxes exist: getValueD uses only m_description and m_mode, which the
    // initializer list has already set.
    getValueD(first, second);

    m_editor = new QWidget(this);
    m_editor->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(m_editor);
    layout->setContentsMargins(0, 0, 0, 0);

    m_first = new QDoubleSpinBox(m_editor);
    m_second = new QDoubleSpinBox(m_editor);
    const int decimals = decimalsOf(description);
    for (QDoubleSpinBox *box : {m_first, m_second}) {
        // Decimals come before the range, as the spin box rounds its range to them. Without limits
        // the range is the whole int range.
        box->setDecimals(decimals);
        box->setRange(minimumOf(description), maximumOf(description));
        if (description->hasStep)
            box->setSingleStep(description->step);
    }
    m_first->setValue(first);
    if (mode == DualMode_Range)
        m_second->setMinimum(m_first->value());
    m_second->setValue(second);

    connect(m_first, &QDoubleSpinBox::valueChanged, this, &DualDoubleSpinBox::writeBack);
    connect(m_second, &QDoubleSpinBox::valueChanged, this, &DualDoubleSpinBox::writeBack);

    if (!description->prefix.isEmpty())
        layout->addWidget(new QLabel(translatedSuffixOrPrefix(description->prefix), m_editor));
    layout->addWidget(m_first);
    const bool point = mode == DualMode_Point || mode == DualMode_PointF;
    // A point's numbers are separated by ";", a size's or a range's by an em dash.
    layout->addWidget(new QLabel(point ? QStringLiteral(";") : QStringLiteral("\u2014"), m_editor));
    layout->addWidget(m_second);
    if (!description->suffix.isEmpty())
        layout->addWidget(new QLabel(translatedSuffixOrPrefix(description->suffix), m_editor));

    // A default that does not parse counts as (0, 0). Without a default, the default numbers are
    // not read.
    if (m_hasDefault && !MetaDescription::parsePointOrSize(description->defaultValue, m_defaultFirst, m_defaultSecond))
        m_defaultFirst = m_defaultSecond = 0;

    insertEditor(m_editor);
    metaValueChanged(description->getValue());
}

QWidget *DualDoubleSpinBox::getEditor()
{
    return m_editor;
}

void DualDoubleSpinBox::nullifyEditor()
{
    removeEditor(m_editor);
    m_editor = nullptr;
    // With all three null, writeBack and metaValueChanged skip the boxes.
    m_first = nullptr;
    m_second = nullptr;
}

void DualDoubleSpinBox::getValueD(double &first, double &second)
{
    const QVariant value = m_description->getValue();
    switch (m_mode) {
    case DualMode_Size: {
        const QSize size = value.toSize();
        first = size.width();
        second = size.height();
        break;
    }
    case DualMode_Point: {
        const QPoint point = value.toPoint();
        first = point.x();
        second = point.y();
        break;
    }
    case DualMode_PointF:
    case DualMode_Range: {
        const QPointF point = value.toPointF();
        first = point.x();
        second = point.y();
        break;
    }
    }
}

void DualDoubleSpinBox::writeBack()
{
    if (!m_first || !m_second)
        return;
    const double a = m_first->value();
    const double b = m_second->value();
    if (m_mode == DualMode_Range) {
        // Raising the minimum moves the second box up to a; that change writes (a, a).
        m_second->setMinimum(a);
        // Example: the first box goes to 7 while the second shows 4. setMinimum(7) moves the
        // second to 7 and its writeBack writes (7, 7). This outer call then returns instead of
        // writing the reversed (7, 4).
        if (a > b)
            return;
    }
    switch (m_mode) {
    case DualMode_PointF:
    case DualMode_Range:
        m_description->setValue(QPointF(a, b));
        break;
    case DualMode_Point:
        // cutToInt cuts toward zero: 2.7 gives 2, -2.7 gives -2.
        m_description->setValue(QPoint(cutToInt(a), cutToInt(b)));
        break;
    case DualMode_Size:
        m_description->setValue(QSize(cutToInt(a), cutToInt(b)));
        break;
    }
}

// The argument is ignored. The value is read again through getValueD, so every mode is split the
// same way.
void DualDoubleSpinBox::metaValueChanged(QVariant)
{
    double first = 0;
    double second = 0;
    getValueD(first, second);
    if (m_first && m_second) {
        // Blocked, so neither setValue nor the clamping by setMinimum runs writeBack.
        const QSignalBlocker firstBlocker(m_first);
        const QSignalBlocker secondBlocker(m_second);
        m_first->setValue(first);
        if (m_mode == DualMode_Range)
            m_second->setMinimum(first);
        m_second->setValue(second);
    }
    if (m_hasDefault)
        setDefaultButtonChecked(first == m_defaultFirst && second == m_defaultSecond);
}
