/*
 * Gives tests a text view of the property editor. A row's view is found by property name, and its
 * visible value is reduced to one string, whatever editor it uses. Key input is aimed at the inner
 * box of composite views. Category tabs are matched by their tab data. Posted events are flushed
 * so that widget updates land before checks.
 */
#include "PropertyTestSupport.h"

#include "kit/properties/BasePropertyListWidget.h"
#include "kit/properties/ColorDatePropertyViews.h"
#include "kit/properties/DualDoubleSpinBox.h"
#include "kit/properties/NumericPropertyViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace krtest {

BasePropertyView *viewOf(const BasePropertyListWidget &list, const QString &name)
{
    // qobject_cast gives null when the row's editor is not a BasePropertyView.
    return qobject_cast<BasePropertyView *>(list.getWidgetInfo(name).editor);
}

QString shownValue(BasePropertyView *view)
{
    // Composite views are checked before getEditor(), because their text lives in inner boxes; a
    // range reads as first;second.
    if (auto *dual = qobject_cast<DualDoubleSpinBox *>(view))
        return dual->firstBox()->cleanText() + QLatin1Char(';') + dual->secondBox()->cleanText();
    if (auto *slider = qobject_cast<SliderPropertyView *>(view))
        return slider->spinBox()->cleanText();
    if (auto *colour = qobject_cast<ColorPropertyView *>(view))
        return colour->textLabel()->text();
    // QDateEdit must be tested before the plain spin box casts, since it is also a
    // QAbstractSpinBox.
    QWidget *editor = view->getEditor();
    if (auto *box = qobject_cast<QAbstractSpinBox *>(editor)) {
        if (auto *date = qobject_cast<QDateEdit *>(box))
            return date->date().toString(Qt::ISODate);
        if (auto *spin = qobject_cast<QSpinBox *>(box))
            return spin->cleanText();
        return qobject_cast<QDoubleSpinBox *>(box)->cleanText();
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
        return text->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    if (auto *check = qobject_cast<QCheckBox *>(editor))
        return check->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    // An editor of any other kind yields an empty string.
    return QString();
}

QWidget *typingTarget(BasePropertyView *view)
{
    if (auto *dual = qobject_cast<DualDoubleSpinBox *>(view))
        return dual->firstBox();
    if (auto *slider = qobject_cast<SliderPropertyView *>(view))
        return slider->spinBox();
    return view->getEditor();
}

int tabOfCategory(QTabWidget *tabs, const QString &category)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabBar()->tabData(i).toString() == category)
            return i;
    return -1;
}

void settle()
{
    // Repeating three times also delivers events posted while earlier ones were handled.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace krtest
