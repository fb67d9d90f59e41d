#pragma once

#include "kit/properties/BasePropertyView.h"

#include <QLineEdit>

class QPlainTextEdit;
class QPushButton;

// A line edit that grows with what the user types and never narrows again
// (a text set by code keeps the width until the next edit). Takes the focus
// only by a click until a list makes it part of the tab order.
class EditableLabel : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditableLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private slots:
    void resizeByContents();
};

// A text setting, and every type no other view edits (as its text form).
// Typed text is written on a later pass of the event loop.
class StringPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    StringPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    // Also stops listening to the description.
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    EditableLabel *m_editor = nullptr;
};

// A text setting of several lines. Typed text is written on a later pass of
// the event loop.
class MultilinePropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    MultilinePropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

public slots:
    QWidget *getEditor() override;
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    QPlainTextEdit *m_editor = nullptr;
};

// A file path ("PickFile", its parameter the file patterns, such as
// "PickFile:*.edf *.bdf") or a folder ("PickFolder"): a folder button that
// opens the file or folder dialog (through UserDialogs) and the path in a
// line edit. Typed text is written on a later pass of the event loop.
class SpecialPropertyView : public BasePropertyView
{
    Q_OBJECT
public:
    SpecialPropertyView(AbstractMetaDescription *description, QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }
    // The filter the file dialog offers.
    QString fileFilter() const;

public slots:
    // The line edit.
    QWidget *getEditor() override;
    // Removes the line edit; the button stays.
    void nullifyEditor() override;

protected slots:
    void metaValueChanged(QVariant value) override;

private:
    void pick();

    QPushButton *m_button = nullptr;
    QLineEdit *m_editor = nullptr;
};
