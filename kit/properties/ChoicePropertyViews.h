#pragma once

#include "kit/properties/BasePropertyView.h"

class QCheckBox;
class QComboBox;

// A bool setting in a check box without text.
class BoolPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    BoolPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    QCheckBox *m_editor = nullptr;
};

// An enumeration setting in a combo box over the enumeration's keys, each
// shown translated with the enumeration's name as the translation context.
class EnumPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    EnumPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    QComboBox *m_editor = nullptr;
};

// A setting chosen from the description's list of choice texts (shown
// translated under "Generic"). A property that is not a QString stores the
// chosen position (index mode); a QString property stores the choice text
// itself, untranslated, so a value saved under one language still names its
// choice under another.
class EnumStringListPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    EnumStringListPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

    bool indexMode() const { return m_indexMode; }

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    // The item naming a stored text: the choice equal to it, else (a value
    // stored in its translated form) the item showing it; -1 when none.
    int itemOfText(const QString &text) const;

    QComboBox *m_editor = nullptr;
    bool m_indexMode = false;
};
