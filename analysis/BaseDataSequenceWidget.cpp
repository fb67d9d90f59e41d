/*
 * Holds what the painted analysis views share: a watched analysis model, the RR unit with its
 * translated text, theme-coloured pens and a brush, and a header-over-content layout. The
 * constructor takes its colours from StyleHelper and takes them again on each of its changed
 * signals. It also builds a grid whose row 0 is the header row (the title, then any added widgets)
 * and whose row 1 holds the content widget. paintForPrint temporarily swaps the pen and brush
 * colours to the fixed print colours around the subclass's paintContent, so a subclass paints on
 * screen and on paper with the same code.
 */
#include "analysis/BaseDataSequenceWidget.h"

#include "analysis/Experiment.h"
#include "kit/StyleHelper.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

// These fixed colours serve paintForPrint and are also the fallbacks when the theme defines no
// colour.
const QColor BaseDataSequenceWidget::printTitleColor(0x11, 0x55, 0x99);
const QColor BaseDataSequenceWidget::printBackgroundColor(0xFF, 0xFF, 0xFF);
const QColor BaseDataSequenceWidget::printSubTextColor(Qt::black);
const QColor BaseDataSequenceWidget::printTextColor(Qt::black);
const QColor BaseDataSequenceWidget::printGridLineColor(Qt::black);
const QColor BaseDataSequenceWidget::printGridSubLineColor(0xCC, 0xCC, 0xCC);
const QColor BaseDataSequenceWidget::accentColor(0xCC, 0x44, 0x44);

BaseDataSequenceWidget::BaseDataSequenceWidget(QWidget *parent) : FontableWidget(parent)
{
    // Only colours change later, in applyThemeColors and paintForPrint, so this dash style stays.
    m_subTextPen.setStyle(Qt::DashLine);
    // The accent pen is neither themed nor swapped for print: it keeps this colour everywhere.
    m_accentPen.setColor(accentColor);
    connect(StyleHelper::Instance(), &StyleHelper::changed, this, &BaseDataSequenceWidget::applyThemeColors);
    // Called once here so the pens have colours before any theme change arrives.
    applyThemeColors();
    updateDimensionText();
    setFontSize(10);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("subtext"));
    m_titleLabel->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_headerLayout = new QHBoxLayout();
    m_headerLayout->setContentsMargins(25, 8, 8, 0);
    m_headerLayout->setSpacing(1);
    // Stretch 100 against 0 for added header widgets: the title takes the spare width and the
    // controls keep their own size at the right.
    m_headerLayout->addWidget(m_titleLabel, 100);
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->addLayout(m_headerLayout, 0, 0);
    // The content row takes all the extra height; the header row keeps its natural height.
    m_gridLayout->setRowStretch(1, 100);
}

QString BaseDataSequenceWidget::title() const
{
    return QString();
}

void BaseDataSequenceWidget::setExperiment(Experiment *experiment)
{
    holdExperiment(experiment);
}

void BaseDataSequenceWidget::holdExperiment(Experiment *experiment)
{
    // The earlier model's watch is dropped first, so that model's destruction can no longer clear
    // a model set later. The handler goes through the virtual setExperiment, so subclasses can
    // also drop their own connections.
    disconnect(m_experimentWatch);
    m_experiment = experiment;
    if (experiment)
        m_experimentWatch = connect(experiment, &QObject::destroyed, this, [this] { setExperiment(nullptr); });
}

Experiment *BaseDataSequenceWidget::experiment() const
{
    return m_experiment.data();
}

void BaseDataSequenceWidget::setDimensionRR(AmbrelCommon::DimensionRR dimension)
{
    // An unchanged unit returns early, so onDimensionChanged runs only on a real change.
    if (dimension == m_dimensionRR)
        return;
    m_dimensionRR = dimension;
    updateDimensionText();
    onDimensionChanged();
}

void BaseDataSequenceWidget::setLeastWidth(int width)
{
    m_leastWidth = width;
    updateGeometry();
}

QSize BaseDataSequenceWidget::minimumSizeHint() const
{
    // The header row's title and controls never overlap or get cut; the
    // content widget's width does not count, as it may follow the view's.
    QSize hint = FontableWidget::minimumSizeHint();
    hint.setWidth(std::max(m_leastWidth, m_headerLayout ? m_headerLayout->minimumSize().width() : 0));
    return hint;
}

void BaseDataSequenceWidget::addHeaderWidget(QWidget *widget)
{
    m_headerLayout->addWidget(widget, 0);
}

void BaseDataSequenceWidget::setContentWidget(QWidget *widget, Qt::Alignment alignment)
{
    m_gridLayout->addWidget(widget, 1, 0, 1, 1, alignment);
}

void BaseDataSequenceWidget::paintForPrint(QPainter *painter)
{
    // Pixel sizes: the text keeps its size on a device of any resolution.
    QFont font = textFont();
    font.setPixelSize(font.pointSize());
    painter->setFont(font);

    // The theme colours are kept so they can be put back after printing, which leaves the
    // on-screen view themed. Between the swap and the restore, everything paintContent reads from
    // these members or their accessors is in print colours.
    const QColor grid = m_gridLinePen.color();
    const QColor subGrid = m_gridSubLinePen.color();
    const QColor text = m_textPen.color();
    const QColor subText = m_subTextPen.color();
    const QColor background = m_backgroundBrush.color();
    m_gridLinePen.setColor(printGridLineColor);
    m_gridSubLinePen.setColor(printGridSubLineColor);
    m_textPen.setColor(printTextColor);
    m_subTextPen.setColor(printSubTextColor);
    m_backgroundBrush.setColor(printBackgroundColor);

    paintContent(painter);

    m_gridLinePen.setColor(grid);
    m_gridSubLinePen.setColor(subGrid);
    m_textPen.setColor(text);
    m_subTextPen.setColor(subText);
    m_backgroundBrush.setColor(background);
}

void BaseDataSequenceWidget::drawTitle(QPainter *painter, const QRect &rect, const QTextOption &option)
{
    painter->setPen(printTitleColor);
    // The box keeps the rectangle's size but is shifted up by printMargin. For example, a
    // rectangle whose top is 100 gives a text box whose top is 80.
    painter->drawText(QRectF(rect.left(), rect.top() - printMargin, rect.width(), rect.height()), title(), option);
}

QSize BaseDataSequenceWidget::pageSize(QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    return QSize(device->width(), device->height());
}

void BaseDataSequenceWidget::placeOnPage(QPainter *painter, qreal x, qreal y)
{
    // false replaces rather than combines the transform, so each view placed onto one page starts
    // from the device origin and earlier placements do not accumulate.
    painter->setWorldTransform(QTransform::fromTranslate(x, y), false);
}

void BaseDataSequenceWidget::applyThemeColors()
{
    m_gridLinePen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-grid-line"), printGridLineColor));
    m_gridSubLinePen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-grid-sub-line"), printGridSubLineColor));
    m_textPen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-text"), printTextColor));
    // The brush is rebuilt whole, while the pens only get a new colour and keep their style and
    // width.
    m_backgroundBrush = QBrush(StyleHelper::ThemeColor(QStringLiteral("--n-bg"), printBackgroundColor));
    m_subTextPen.setColor(StyleHelper::ThemeColor(QStringLiteral("--n-sub-text"), printSubTextColor));
}

void BaseDataSequenceWidget::updateDimensionText()
{
    const QMetaEnum e = QMetaEnum::fromType<AmbrelCommon::DimensionRR>();
    // The enumerator's key name is the source text, translated in the context "DimensionRR"; a
    // value with no key gives empty text.
    const char *key = e.valueToKey(m_dimensionRR);
    const QByteArray text = key ? QByteArray(key) : QByteArray();
    m_dimensionText = text.isEmpty() ? QString() : QCoreApplication::translate("DimensionRR", text.constData());
}

// The three hooks below do nothing here; subclasses override the ones they need.
void BaseDataSequenceWidget::onResize() {}

void BaseDataSequenceWidget::clearData() {}

void BaseDataSequenceWidget::onDimensionChanged() {}

void BaseDataSequenceWidget::resizeEvent(QResizeEvent *event)
{
    FontableWidget::resizeEvent(event);
    onResize();
}

void BaseDataSequenceWidget::showEvent(QShowEvent *event)
{
    FontableWidget::showEvent(event);
    // The title is set on every show, so a title that changed while the view was hidden is current
    // once it shows.
    if (m_titleLabel)
        m_titleLabel->setText(title());
}
