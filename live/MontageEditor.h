#pragma once

#include "core/RizevuCore.h"
#include "foundation/ConnectionHelper.h"
#include "signal/montage/MontageChannel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QGridLayout;
class QPushButton;
class QTableWidget;

// Edits the montage of the running device inside the core, channel by
// channel: the high-pass, low-pass and band-stop cut-offs, the divisor (the
// reciprocal of the channel's scale), the graphic divisor (the reciprocal of
// its visual scale) and the offset. Every change goes into the core's montage
// at once, without rebuilding the filters; "Apply" rebuilds them, "Defaults"
// puts the device's defaults back and shows them, and "Cancel" restores the
// values the table was filled with and closes.
class MontageEditor : public QWidget
{
    Q_OBJECT
public:
    // A null core gives an editor without buttons or table.
    explicit MontageEditor(RizevuCore *core, QWidget *parent = nullptr);

    // Rebuilds the table from the core's current montage and keeps a copy of
    // its channels for "Cancel". Without a running device there is no table.
    void fillTable();

    // The channel table: one row per montage channel, one spin box per cell
    // (columns HPF, LPF, BSF, Divisor, GraphicDivisor, Offset); null while none is shown.
    QTableWidget *table() const { return m_table; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *defaultsButton() const { return m_defaultsButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QList<MontageChannel> savedChannels() const { return m_savedChannels; }

signals:
    // The window is closing ("Cancel" or the window's own close control).
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void apply();
    void restoreDefaults();
    void cancel();

    QTableWidget *m_table = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_defaultsButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QGridLayout *m_layout = nullptr;
    ConnectionHelper m_connections;
    QList<MontageChannel> m_savedChannels;
    QPointer<RizevuCore> m_core;
};
