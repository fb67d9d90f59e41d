/*
 * Shows a heart icon next to a BPM label, and setHeartRate switches both. The icon stack holds the
 * heart on page 0 and the crossed-out heart on page 1. The widget starts on page 1 with an empty
 * label, so it shows "no reading" until the first valid rate arrives.
 */
#include "live/HeartRateWidget.h"

#include "kit/MediaHelper.h"
#include "kit/UIHelper.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

HeartRateWidget::HeartRateWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    m_valueLabel = new QLabel();
    // findValidResource is given two resource locations for each image and picks from them.
    const QIcon heart = MediaHelper::icon(UIHelper::findValidResource(
        {QStringLiteral(":/Images/heart.svg"), QStringLiteral(":/resources/images/heart.svg")}));
    const QIcon heartOff = MediaHelper::icon(UIHelper::findValidResource(
        {QStringLiteral(":/Images/heart-off.svg"), QStringLiteral(":/resources/images/heart-off.svg")}));
    m_iconStack = new QStackedWidget();
    m_iconStack->addWidget(UIHelper::GenerateIconWidget(heart, 24, 24));
    m_iconStack->addWidget(UIHelper::GenerateIconWidget(heartOff, 24, 24));
    layout->addWidget(m_iconStack, 0, Qt::AlignVCenter);
    layout->addWidget(m_valueLabel, 100, Qt::AlignLeft);
    m_iconStack->setCurrentIndex(1);
}

QString HeartRateWidget::text() const
{
    return m_valueLabel->text();
}

int HeartRateWidget::iconPage() const
{
    return m_iconStack->currentIndex();
}

void HeartRateWidget::setHeartRate(int heartRateBPM)
{
    // Zero and negative rates count as no reading. Example: 0 clears the label; 72 shows "72 BPM",
    // with the unit translated in the DimensionRR context.
    if (heartRateBPM < 1) {
        m_valueLabel->setText(QString());
        m_iconStack->setCurrentIndex(1);
        return;
    }
    m_valueLabel->setText(QString::number(heartRateBPM) + QLatin1Char(' ') +
                          QCoreApplication::translate("DimensionRR", "BPM"));
    m_iconStack->setCurrentIndex(0);
}
