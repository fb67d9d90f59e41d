#pragma once

#include "foundation/ConnectionHelper.h"

#include <QString>
#include <QVariant>
#include <QWidget>

class AbstractMetaDescription;
class QHBoxLayout;
class QPushButton;

// The right-hand part of one row of the property editor: a widget that edits
// one property of a settings object through its description.
//
// The view lays out its editor (inserted by the subclass at position 0 of the
// editing layout) and, when the property has a default that may be restored,
// a small checkable default button behind it: checked while the value differs
// from the default; a click restores the default.
//
// Values flow both ways through the description: the editor writes with
// AbstractMetaDescription::setValue; the description's valueChanged reaches
// metaValueChanged queued, so a value set elsewhere shows after control
// returns to the event loop. metaValueChanged sets the editor with its
// signals blocked, so nothing is written back.
class BasePropertyView : public QWidget
{
    Q_OBJECT
public:
    BasePropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

    void showDefaultButton(bool show);
    QHBoxLayout *getEditingLayout() const { return m_layout; }
    // Checks the default button when the value is NOT the default.
    void setDefaultButtonChecked(bool isDefault);

    AbstractMetaDescription *description() const { return m_description; }
    // The default button, or null when the property has none.
    QPushButton *defaultButton() const { return m_defaultButton; }

    // The text translated under the context "Generic" (display names,
    // categories, units and descriptions of settings).
    static QString genericText(const QString &text);

public slots:
    // The widget that takes the keyboard focus for the row; null once dropped.
    virtual QWidget *getEditor();
    // Removes the editor from the editing layout and deletes it.
    virtual void nullifyEditor();
    // One step up or down, for views that step (the mouse wheel of the live view).
    virtual void up();
    virtual void down();

protected slots:
    // The display form of a unit text: "!-" marks a text shown as written
    // (without the marker); a leading blank is kept before the translation;
    // otherwise the text is translated under "Generic".
    QString translatedSuffixOrPrefix(QString text);
    virtual void metaValueChanged(QVariant value) = 0;

protected:
    // Adds the editor before the default button.
    void insertEditor(QWidget *editor, int stretch = 0);
    // Removes the widget from the editing layout and deletes it.
    void removeEditor(QWidget *editor);

    QHBoxLayout *m_layout = nullptr;
    AbstractMetaDescription *m_description = nullptr;
    QPushButton *m_defaultButton = nullptr;
    ConnectionHelper m_connections;
};
