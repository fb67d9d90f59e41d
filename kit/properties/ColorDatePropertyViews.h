#pragma once

#include "kit/properties/BasePropertyView.h"

#include <QColorDialog>
#include <QPointer>

class QDateEdit;
class QLabel;
class QPushButton;

// A colour setting: a 20 x 20 swatch (over a grey checker, so that a
// translucent colour shows as such) and the colour's name. Clicking the
// swatch opens a colour dialog that is not modal; a colour selected there is
// written and shown at once. The special type "Alpha" lets the dialog edit
// the alpha channel.
class ColorPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    ColorPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_label; }
    // The last colour dialog opened; null before the first.
    QColorDialog *dialog() const { return m_dialog; }

public slots:
    // The swatch.
    QWidget *getEditor() override;
    // Removes the swatch; the label stays.
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openDialog();

    QPushButton *m_editor = nullptr;
    QLabel *m_label = nullptr;
    QPointer<QColorDialog> m_dialog;
};

// A date setting (QDate, or the date of a QDateTime, whose time of day is
// not kept) in a date editor with a calendar popup.
class DatePropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    DatePropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    QDateEdit *m_editor = nullptr;
};
