/*
 * Builds the filter part of the live settings menu: a title, one property control each for the
 * "HPF", "LPF" and "BSF" settings, an Apply button and a montage button. Apply only emits apply();
 * whoever connects to it carries the values onward. The montage button opens a single
 * MontageEditor window shared by every instance, tracked through a function-local QPointer that
 * montageWindow() also reads.
 */
#include "live/DataFiltersWidget.h"

#include "core/RizevuCore.h"
#include "kit/MediaHelper.h"
#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "live/MontageEditor.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

DataFiltersWidget::DataFiltersWidget(AbstractSettings *settings, RizevuCore *core, QWidget *parent)
    : QWidget(parent), m_core(core)
{
    // With either object missing, the widget stays empty and every button accessor and the control
    // list stay null or empty.
    if (!settings || !core)
        return;

    const QString checkIcon = QStringLiteral(":/Images/check-bold.svg");
    m_applyButton = new QPushButton(MediaHelper::icon(checkIcon), tr("Apply"));
    StyleHelper::SetButtonIcon(m_applyButton, checkIcon, QStringLiteral("#FFF"));
    m_applyButton->setToolTip(tr("Apply filters"));
    m_applyButton->setMinimumHeight(30);
    connect(m_applyButton, &QPushButton::clicked, this, &DataFiltersWidget::apply);

    auto *title = new QLabel(QCoreApplication::translate("Generic", "Filters"));
    title->setStyleSheet(QStringLiteral("font-weight: 400"));
    title->setMinimumHeight(30);

    // The controls edit the settings properties of these names directly, in this order.
    for (const char *name : {"HPF", "LPF", "BSF"}) {
        auto *control =
            new PropertyListControl(settings, QString::fromLatin1(name), PropertyListControl::ViewMode_Property);
        control->setMinimumHeight(30);
        // The same minimum header width lines up the value editors of the three rows.
        if (QWidget *header = control->getWidgetInfo(0).header)
            header->setMinimumWidth(50);
        m_controls << control;
    }

    const QString cogIcon = QStringLiteral(":/Images/cog.svg");
    m_montageButton = new QPushButton(QString());
    StyleHelper::SetButtonIcon(m_montageButton, cogIcon, QStringLiteral("#FFF"));
    m_montageButton->setToolTip(tr("Поканальный монтаж"));
    connect(m_montageButton, &QPushButton::clicked, this, &DataFiltersWidget::openMontageWindow);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    grid->addWidget(title, row++, 0);
    for (PropertyListControl *control : std::as_const(m_controls))
        grid->addWidget(control, row++, 0);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(m_applyButton, 100, Qt::AlignLeft);
    buttons->addWidget(m_montageButton, 0, Qt::AlignRight);
    grid->addLayout(buttons, row, 0);
    setContentsMargins(0, 0, 5, 0);
}

namespace {

// A single pointer for the whole process, shared by every DataFiltersWidget. Because it is a
// QPointer, it also turns null by itself once the window is deleted.
QPointer<MontageEditor> &openMontageEditor()
{
    static QPointer<MontageEditor> window;
    return window;
}

} // namespace

MontageEditor *DataFiltersWidget::montageWindow()
{
    return openMontageEditor();
}

void DataFiltersWidget::openMontageWindow()
{
    QPointer<MontageEditor> &window = openMontageEditor();
    // An open window blocks a second one, and a missing core blocks opening one at all.
    if (window || !m_core)
        return;
    window = new MontageEditor(m_core, nullptr);
    // The pointer is reset on closing, before the deferred delete runs, so a new window can be
    // opened right away.
    connect(window, &MontageEditor::closing, window, [] { openMontageEditor() = nullptr; });
    // Gone when closed: a closed window keeps no hold on the core.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window has no parent. It is a tool window kept above the others.
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool);
    window->show();
}
