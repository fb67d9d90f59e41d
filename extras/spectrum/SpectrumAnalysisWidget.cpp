/*
 * Shows a table of rhythm values per channel for a time range of the record: one row per channel,
 * one column per rhythm band and a last column with the signal's half swing. onDataChanged
 * rebuilds the table and one SpectrumAnalyzer per channel from the provider; range and settings
 * changes call recalculate, which feeds each analyser the range's samples. Each analyser answers
 * through spectrumRhythmsCalculated into fillRow, which turns the band lists into the value kind
 * chosen in the settings. A help dialog explains the range's spectrum sizes and the value kinds.
 */
#include "extras/spectrum/SpectrumAnalysisWidget.h"

#include "kit/MediaHelper.h"
#include "kit/NScrollViewer.h"
#include "kit/StyleHelper.h"
#include "kit/TimeEdit.h"
#include "kit/properties/PropertyListControl.h"
#include "records/providers/GeneralDataProvider.h"
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace {

// One band of the table: a name, the lower and upper bound passed to addRhythm, and a colour for
// the column background.
struct Rhythm
{
    const char *name;
    float from;
    float to;
    const char *color;
};

// Column order of the table.
const Rhythm kRhythms[] = {
    {"alpha", 8, 14, "#7C2"}, {"beta", 14, 35, "#C21"}, {"theta", 4, 8, "#28D"},
    {"delta", 0.5f, 4, "#657"}, {"gamma", 35, 50, "#EB0"},
};
constexpr int kRhythmCount = int(sizeof(kRhythms) / sizeof(kRhythms[0]));
// The amplitude column follows the rhythm columns, so its index equals their count.
constexpr int kAmplitudeColumn = kRhythmCount;
const QString kNoValue = QStringLiteral("-");
const QString kHelpIcon = QStringLiteral(":/Images/information-outline.svg");

QStringList rhythmNames()
{
    QStringList names;
    for (const Rhythm &r : kRhythms)
        names << QLatin1String(r.name);
    return names;
}

int msOf(const QTime &time)
{
    // An invalid time reads as 0 ms.
    return time.isValid() ? time.msecsSinceStartOfDay() : 0;
}

} // namespace

SpectrumAnalysisWidget::SpectrumAnalysisWidget(QWidget *parent)
    : ViewRecordPanel(parent), m_settings(std::make_unique<SpectrumAnalisysSettings>(QString()))
{
    // The settings have an empty path and are loaded at once; both setting signals recompute the
    // table.
    m_settings->reload();
    m_startEdit = new TimeEdit();
    m_endEdit = new TimeEdit();
    connect(m_settings.get(), &SpectrumAnalisysSettings::changedCalcType, this, &SpectrumAnalysisWidget::recalculate);
    connect(m_settings.get(), &SpectrumAnalisysSettings::changedHannWindowSize, this,
            &SpectrumAnalysisWidget::recalculate);
    m_table = new QTableWidget();

    m_helpButton = new QPushButton();
    m_helpButton->setFlat(true);
    // The icon as stored in the light theme, drawn light in the dark theme.
    StyleHelper::SetButtonIcon(m_helpButton, kHelpIcon, QStringLiteral("#FFF"));
    m_helpButton->setToolTip(tr("Расшифровка и математика"));
    m_helpButton->setCursor(Qt::PointingHandCursor);
    connect(m_helpButton, &QPushButton::clicked, this, &SpectrumAnalysisWidget::showHelp);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("from")));
    row->addWidget(m_startEdit);
    row->addWidget(new QLabel(tr("to")));
    row->addWidget(m_endEdit);
    row->addWidget(m_helpButton, 100, Qt::AlignRight);

    auto *grid = new QGridLayout(this);
    grid->addLayout(row, 0, 0);
    // The editor shows the settings object; its edits reach recalculate through the two
    // connections above.
    m_settingsEditor = new PropertyListControl(m_settings.get(), QString(), PropertyListControl::ViewMode_AllScrolled);
    grid->addWidget(m_settingsEditor, 1, 0);
    grid->addWidget(m_table, 3, 0);
    grid->setRowStretch(3, 100);

    // Each edited time, in ms since midnight, becomes the range start or end.
    connect(m_startEdit, &QTimeEdit::timeChanged, this, [this](QTime time) { setStartMs(msOf(time)); });
    connect(m_endEdit, &QTimeEdit::timeChanged, this, [this](QTime time) { setEndMs(msOf(time)); });
}

SpectrumAnalysisWidget::~SpectrumAnalysisWidget()
{
    // The editor of the settings goes before the settings it edits.
    delete m_settingsEditor;
    clearAnalyzers();
}

double SpectrumAnalysisWidget::sum(const QList<float> &values)
{
    double s = 0;
    // Summed from the last value to the first in double precision; [1.5, -2] gives -0.5.
    for (qsizetype i = values.size() - 1; i >= 0; --i)
        s += values.at(i);
    return s;
}

double SpectrumAnalysisWidget::sumOfSquares(const QList<float> &values)
{
    double s = 0;
    // Each value is squared in double; [1.5, -2] gives 2.25 + 4 = 6.25.
    for (qsizetype i = values.size() - 1; i >= 0; --i)
        s += double(values.at(i)) * values.at(i);
    return s;
}

QString SpectrumAnalysisWidget::title()
{
    return tr("SpectrumTable");
}

QString SpectrumAnalysisWidget::iconPath()
{
    return QStringLiteral(":/Images/spectrum-table.svg");
}

void SpectrumAnalysisWidget::clearAnalyzers()
{
    // The analysers live only as long as the data they were made for.
    qDeleteAll(m_analyzers);
    m_analyzers.clear();
}

void SpectrumAnalysisWidget::onDataChanged()
{
    // Table and analysers are emptied first, so without a provider the panel stays blank.
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    clearAnalyzers();
    if (!m_provider)
        return;

    m_channelNames = m_provider->getChannelNames();
    m_samplingRate = m_provider->getSamplingRate();
    // The record's length limits both time editors; 12.5 s gives 12500 ms.
    const int durationMs = int(m_provider->getDurationSeconds() * 1000);
    m_startEdit->setMaxMsAndAutoFormat(durationMs, true);
    m_endEdit->setMaxMsAndAutoFormat(durationMs, true);

    const QStringList names = rhythmNames();
    m_table->setColumnCount(kRhythmCount + 1);
    m_table->setRowCount(int(m_channelNames.size()));
    m_table->setHorizontalHeaderLabels(QStringList(names) << tr("Amplitude"));
    m_table->setVerticalHeaderLabels(m_channelNames);
    m_table->verticalHeader()->setSectionsMovable(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setFixedWidth(32);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    // Every cell starts read-only with the no-value mark and a light background: the band's colour
    // for rhythm columns, grey for the amplitude.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        for (int c = 0; c <= kAmplitudeColumn; ++c) {
            auto *item = new QTableWidgetItem(kNoValue);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            const QColor background =
                c < kRhythmCount ? QColor(QLatin1String(kRhythms[c].color)).lighter(200) : QColor(0xCCCCCC);
            item->setBackground(QBrush(background, Qt::SolidPattern));
            // The backgrounds are light in every theme, so the text is dark in every theme.
            item->setForeground(QBrush(Qt::black));
            m_table->setItem(r, c, item);
        }
    }

    // Row i of the table, analyser i and provider channel i belong together; recalculate relies on
    // that when it asks for channel data by analyser index.
    for (int channel = 0; channel < m_channelNames.size(); ++channel) {
        auto *analyzer = new SpectrumAnalyzer();
        for (const Rhythm &r : kRhythms)
            analyzer->addRhythm(QLatin1String(r.name), r.from, r.to);
        analyzer->setDataFrequency(m_samplingRate);
        analyzer->setSmoothingWindowPercent(m_settings->getHannWindowSize());
        // recalculate later sets the window size to the length of the chosen range.
        analyzer->setWindowSize(1);
        analyzer->setWindowStep(0);
        m_analyzers.append(analyzer);
        // The lambda carries the channel, so each analyser's answer lands in its own row; the
        // connection ends when clearAnalyzers deletes the analyser.
        connect(analyzer, &SpectrumAnalyzer::spectrumRhythmsCalculated, this,
                [this, analyzer, names, channel](const QMap<QString, float> &values) {
                    fillRow(analyzer, names, channel, values);
                });
    }
}

void SpectrumAnalysisWidget::onRangeChanged()
{
    // The editors are updated only when they differ, and with signals blocked, so their
    // timeChanged does not feed the same value back into setStartMs or setEndMs.
    if (msOf(m_startEdit->time()) != m_startMs) {
        const QSignalBlocker blocker(m_startEdit);
        m_startEdit->setTime(QTime::fromMSecsSinceStartOfDay(m_startMs));
    }
    if (msOf(m_endEdit->time()) != m_endMs) {
        const QSignalBlocker blocker(m_endEdit);
        m_endEdit->setTime(QTime::fromMSecsSinceStartOfDay(m_endMs));
    }
    recalculate();
    emit dataRangeSelected(m_startMs, m_endMs);
}

void SpectrumAnalysisWidget::setRowText(int row, int firstColumn, int endColumn, const QString &text)
{
    for (int c = firstColumn; c < endColumn; ++c) {
        // Missing cells, as in an empty table, are skipped.
        if (QTableWidgetItem *item = m_table->item(row, c))
            item->setText(text);
    }
}

void SpectrumAnalysisWidget::recalculate()
{
    // Range length in seconds; a start of 2000 ms and an end of 4500 ms give t = 2.5.
    const float t = float(m_endMs - m_startMs) / 1000;
    // An empty or reversed range shows the no-value mark in every cell, amplitude included.
    if (t <= 0) {
        for (int r = 0; r < m_table->rowCount(); ++r)
            setRowText(r, 0, m_table->columnCount(), kNoValue);
        m_table->viewport()->update();
        return;
    }
    if (!m_provider)
        return;
    for (int i = 0; i < m_analyzers.size(); ++i) {
        SpectrumAnalyzer *analyzer = m_analyzers.at(i);
        const QList<float> samples =
            m_provider->getSingleChannelDataSeconds(unsigned(i), m_startMs / 1000.0, m_endMs / 1000.0);
        analyzer->setOutputRhythmsValues(true);
        // The analysis window spans the whole range, and the taper share is read again in case it
        // changed.
        analyzer->setWindowSize(t);
        analyzer->setSmoothingWindowPercent(m_settings->getHannWindowSize());
        // The row is unmarked before the samples go in; only a fillRow reached for these samples
        // marks it again, which the check below reads.
        m_filledRows.remove(i);
        analyzer->addDataSample(samples);
        // Too few samples for the window: no spectrum of this range, so no
        // rhythm values (rather than those of an earlier range).
        if (!m_filledRows.contains(i))
            setRowText(i, 0, kRhythmCount, kNoValue);
        // Half the distance between the smallest and largest sample, with one decimal; samples
        // from -30 to 50 give ±40.0.
        if (!samples.isEmpty() && m_table->item(i, kAmplitudeColumn)) {
            const auto [low, high] = std::minmax_element(samples.cbegin(), samples.cend());
            m_table->item(i, kAmplitudeColumn)
                ->setText(QStringLiteral("±") + QString::number((double(*high) - *low) / 2, 'f', 1));
        }
    }
}

void SpectrumAnalysisWidget::fillRow(SpectrumAnalyzer *analyzer, const QStringList &rhythms, int row,
                                     const QMap<QString, float> &values)
{
    // Marks the row as having rhythm values for recalculate's check.
    m_filledRows.insert(row);
    using Calc = SpectrumAnalisysSettings;
    const Calc::SpectrumCalcVar type = m_settings->getCalcType();
    // Band lists by rhythm name, plus one named "sum" used as the base of the power share.
    const QMap<QString, QList<float>> lists = analyzer->getLastRhythmsValues();
    // A spectrum without power (a flat range) has all band values zero; the
    // analyser then reports no bands and keeps the band lists of an earlier
    // spectrum, which must not be shown for this range.
    const bool power = !values.isEmpty();
    const double step = analyzer->getFrequencyStep();
    double total = 0;
    // The squared sum of the "sum" list is the 100 % base of PowerIndex.
    if (type == Calc::PowerIndex || type == Calc::Power)
        total = sumOfSquares(lists.value(QStringLiteral("sum")));

    // Columns follow the order of names, which is the order of kRhythms.
    for (int c = 0; c < kRhythmCount && c < rhythms.size(); ++c) {
        QTableWidgetItem *item = m_table->item(row, c);
        if (!item)
            continue;
        const QString &name = rhythms.at(c);
        // Without power every band list is taken as empty, so the sums give 0.00.
        const QList<float> band = power ? lists.value(name) : QList<float>();
        double value = 0;
        // A band [2, 3] with step 0.5 gives PowerSum 13, Power 26, Sum 5 and Integral 2.5;
        // PowerIndex is 13 as a percentage of total.
        switch (type) {
        case Calc::PowerIndex:
            value = sumOfSquares(band) * 100 / total;
            break;
        case Calc::Power:
            value = sumOfSquares(band) / step;
            break;
        case Calc::PowerSum:
            value = sumOfSquares(band);
            break;
        case Calc::Sum:
            value = sum(band);
            break;
        case Calc::Percentage:
            // Percentage uses the value the analyser reported for the band itself.
            value = values.value(name);
            break;
        case Calc::Integral:
            value = sum(band) * step;
            break;
        case Calc::Maximum:
            // With power but an empty band the cell shows the no-value mark; without power it
            // shows 0.00.
            if (power && band.isEmpty()) {
                item->setText(kNoValue);
                continue;
            }
            value = band.isEmpty() ? 0.0 : double(*std::max_element(band.cbegin(), band.cend()));
            break;
        case Calc::Dominant:
            value = power ? analyzer->calcMaximumDominantFrequency(name, 0) : 0.0;
            break;
        case Calc::DominantCoarse:
            // Differs from Dominant only in the second argument, 0.05 rather than 0.
            value = power ? analyzer->calcMaximumDominantFrequency(name, 0.05) : 0.0;
            break;
        case Calc::WeightedAverage:
            value = power ? analyzer->calcWeightedAverageFrequency(name) : 0.0;
            break;
        default:
            value = 0;
            break;
        }
        // Every computed kind is shown with two decimals.
        item->setText(QString::number(value, 'f', 2));
    }
}

QString SpectrumAnalysisWidget::helpText() const
{
    QString text = QStringLiteral("<div style=\"margin: 20px\"><p>") +
                   QCoreApplication::translate("SpectrumAnalisysSettings", "Introduction");
    // The numbers need an analyser, so they appear only after data has been loaded.
    if (!m_analyzers.isEmpty() && m_analyzers.first()) {
        const SpectrumAnalyzer *first = m_analyzers.first();
        const float f = m_samplingRate;
        // With f = 250 and a 4000 ms range, N = 1,000,000 and n = 1000 samples.
        const float N = float(m_endMs - m_startMs) * f;
        const int n = int(N / 1000);
        const int s = int(first->getFrequencies().size());
        auto line = [&text](const QString &formula, const QString &value, const QString &unit,
                            const QString &explanation) {
            text += QStringLiteral("<br><b>") + formula + value + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) +
                    QStringLiteral("</b> - ") + explanation;
        };
        line(QStringLiteral("f = "), QString::number(f, 'f', 2), tr("Гц"), tr("частота дискретизации"));
        line(QStringLiteral("t = "), QString::number((m_endMs - m_startMs) / 1000.0, 'f', 2), tr("c"),
             tr("выбранное время"));
        line(QStringLiteral("n = (f*t) = "), QString::number(n), QString(), tr("отсчётов данных"));
        // The spectrum lines appear only when the range holds at least one sample.
        if (n > 0) {
            // n' is derived back from the spectrum size s as 2s - 2; a spectrum of 513 values
            // gives n' = 1024.
            line(QStringLiteral("n' = (log(n)/log(2))² = "), QString::number(2 * s - 2), QString(),
                 tr("отсчётов данных для Фурье преобразований (степень двойки)"));
            line(QStringLiteral("s = n'/2 + 1 = "), QString::number(s), QString(),
                 tr("размер спектра (количество столбцов)"));
            line(QStringLiteral("Δ = (f/n') = "), QString::number(first->getFrequencyStep(), 'f', 2), tr("Гц"),
                 tr("дискрет спектра (величина x одного столбца)"));
        }
    }
    text += QStringLiteral("</p>");

    const QMetaEnum kinds = QMetaEnum::fromType<SpectrumAnalisysSettings::SpectrumCalcVar>();
    // Each value kind takes its name, full name and description from translations keyed by the
    // enum key, alone or with "Full" or "Description" appended.
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const QByteArray key = kinds.key(i);
        const QByteArray fullKey = key + "Full";
        const QByteArray descriptionKey = key + "Description";
        const QString name = QCoreApplication::translate("SpectrumCalcVar", key.constData());
        const QString full = QCoreApplication::translate("SpectrumCalcVar", fullKey.constData());
        QString description = QCoreApplication::translate("SpectrumCalcVar", descriptionKey.constData());
        text += QStringLiteral("<p><br/><b>") + name + QStringLiteral("</b><br/>");
        // An untranslated key comes back as itself and is left out, as is a full name equal to the
        // short one.
        if (!full.isEmpty() && full != QLatin1String(fullKey) && full != name)
            text += QStringLiteral("<i>") + full + QStringLiteral("</i><br/>");
        if (!description.isEmpty() && description != QLatin1String(descriptionKey))
            text += description.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        text += QStringLiteral("<br/></p>");
    }
    text += QStringLiteral("</div>");
    return text;
}

QDialog *SpectrumAnalysisWidget::showHelp()
{
    auto *dialog = new QDialog(this);
    // The dialog deletes itself on close; it is shown without exec, so showHelp returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowIcon(MediaHelper::icon(kHelpIcon));
    dialog->setWindowTitle(tr("Расшифровка и математика"));
    auto *label = new QLabel(helpText());
    label->setMinimumSize(800, 600);
    label->setContentsMargins(20, 20, 20, 20);
    // The lines wrap at the window's width and the text scrolls, so that all of it can be read.
    label->setWordWrap(true);
    auto *viewer = new NScrollViewer(Qt::Vertical);
    // Over the dialog's own (themed) background.
    viewer->setTransparentBackground();
    viewer->addWidget(label);
    auto *grid = new QGridLayout(dialog);
    grid->addWidget(viewer, 0, 0);
    const int scrollBar = viewer->getScrollArea()->verticalScrollBar()->sizeHint().width();
    // Label minimum width, scroll bar width, both side margins and 4 more; a 15-pixel bar and
    // 9-pixel margins give 800 + 15 + 18 + 4 = 837.
    dialog->resize(label->minimumWidth() + scrollBar + 2 * grid->contentsMargins().left() + 4, 700);
    dialog->setModal(true);
    dialog->show();
    return dialog;
}
