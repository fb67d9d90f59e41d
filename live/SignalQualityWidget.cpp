/*
 * Shows one coloured dot per channel of the running device, labelled with the channel name. The
 * widget sizes itself when the core reports a start and shrinks to nothing on a stop. Every core
 * signal is queued; the start handler reaches the core through a QPointer, so a destroyed core is
 * skipped. Each quality list replaces the previous one whole and repaints the widget.
 */
#include "live/SignalQualityWidget.h"

#include "core/RizevuCore.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

SignalQualityWidget::SignalQualityWidget(CorvaneModel *, RizevuCore *core, QWidget *parent) : QWidget(parent)
{
    if (!core)
        return;
    const QPointer<RizevuCore> guard(core);
    m_connections << connect(
        core, &RizevuCore::deviceStopped, this, [this] { onDeviceStopped(); }, Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceStarted, this,
        [this, guard] {
            if (guard)
                onDeviceStarted(guard->getCurrentMontageChannelNames());
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::newSignalQuality, this,
        [this](QList<int> quality) {
            m_qualities = quality;
            update();
        },
        Qt::QueuedConnection);
}

void SignalQualityWidget::onDeviceStarted(const QStringList &names)
{
    m_dotNames = names;
    const int n = int(names.size());
    // n dots plus n-1 gaps: 8 channels give 8*22+7*1=183 px. No channels give -1, which is clamped
    // to 0.
    setFixedSize(std::max(0, n * m_dotSize + (n - 1) * m_dotSpacing), m_dotSize);
    update();
}

void SignalQualityWidget::onDeviceStopped()
{
    setFixedSize(0, 0);
    // The names are kept; only the qualities go, so a later paint shows every dot grey.
    m_qualities.clear();
}

void SignalQualityWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(m_labelPixelSize);
    p.setFont(font);
    for (int i = 0; i < m_dotNames.size(); ++i) {
        const QRect square(i * (m_dotSize + m_dotSpacing), 0, m_dotSize, m_dotSize);
        const QBrush *brush = &m_noValueBrush;
        if (i < m_qualities.size()) {
            const int q = m_qualities.at(i);
            // A missing or negative value uses the no-value brush. Below 20 is bad and below 90 is
            // fair, so exactly 20 is fair and exactly 90 is good.
            brush = q < 0 ? &m_noValueBrush : q < 20 ? &m_badBrush : q < 90 ? &m_fairBrush : &m_goodBrush;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(*brush);
        p.drawEllipse(square);
        p.setPen(Qt::black);
        p.drawText(square, Qt::AlignCenter, m_dotNames.at(i));
    }
}
