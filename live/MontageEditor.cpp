/*
 * Shows one spin box per channel and field. Each edit is written straight into the core by
 * writeValue, while apply, restoreDefaults and cancel decide when the core rebuilds its data and
 * filters. fillTable reads the values through shownValue and snapshots each montage channel into
 * m_savedChannels; cancel compares that snapshot with the core and writes back only what differs.
 * The divisor columns hold reciprocals of the scales, so their spin boxes refuse zero. The spin
 * box connections sit in m_connections and are cleared on every rebuild.
 */
#include "live/MontageEditor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

// Gives tr() the context "Generic", the same context as the QT_TRANSLATE_NOOP headers in kColumns.
struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

// A divisor is the reciprocal of a scale, so 0 (no finite scale) is never a
// value: typing it is not accepted and stepping jumps over it.
class DivisorSpinBox : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString &text, int &pos) const override
    {
        const QValidator::State state = QDoubleSpinBox::validate(text, pos);
        // Example: "0.00" parses as a valid number but is reported as Intermediate, so the edit
        // cannot end on it and the box goes back to its previous value.
        if (state == QValidator::Acceptable && valueFromText(text) == 0)
            return QValidator::Intermediate;
        return state;
    }

    void stepBy(int steps) override
    {
        // The next value is rounded to the shown decimals, so a sum that is zero only up to
        // floating-point error still counts as zero. Example: value 0.05, singleStep 0.05, one
        // step down gives 0, so steps becomes -2 and the box lands on -0.05.
        const double scale = std::pow(10.0, decimals());
        const double next = std::round((value() + steps * singleStep()) * scale) / scale;
        if (next == 0 && steps != 0)
            steps += steps > 0 ? 1 : -1;
        QDoubleSpinBox::stepBy(steps);
    }
};

// This order must match kColumns and the table's columns. HPF, LPF and BSF come first, so their
// column index also indexes kCutOffKinds.
enum Column { HpfColumn, LpfColumn, BsfColumn, DivisorColumn, GraphicDivisorColumn, OffsetColumn, ColumnCount };

struct ColumnSpec
{
    // Untranslated text, translated in the "Generic" context when the headers are built.
    const char *header;
    double minimum;
    double maximum;
    double step;
    int decimals;
};

// Cut-offs run from 0 to 100 and divisors from -100 to 100, both in steps of 0.05 with two
// decimals; offsets are whole numbers within ±32000.
const ColumnSpec kColumns[ColumnCount] = {
    {QT_TRANSLATE_NOOP("Generic", "HPF"), 0, 100, 0.05, 2},
    {QT_TRANSLATE_NOOP("Generic", "LPF"), 0, 100, 0.05, 2},
    {QT_TRANSLATE_NOOP("Generic", "BSF"), 0, 100, 0.05, 2},
    {QT_TRANSLATE_NOOP("Generic", "Divisor"), -100, 100, 0.05, 2},
    {QT_TRANSLATE_NOOP("Generic", "GraphicDivisor"), -100, 100, 0.05, 2},
    {QT_TRANSLATE_NOOP("Generic", "Offset"), -32000, 32000, 1, 0},
};

const RizevuCore::Filters kCutOffKinds[3] = {RizevuCore::HPF, RizevuCore::LPF, RizevuCore::BSF};

// The value a column shows for a channel of the core's montage.
double shownValue(const RizevuCore *core, int column, int channel)
{
    switch (column) {
    case DivisorColumn: {
        const double scale = core->getChannelScale(channel);
        // A zero scale shows as divisor 1 instead of dividing by zero. Example: a scale of 0.5
        // shows as 2.
        return scale == 0 ? 1 : 1 / scale;
    }
    case GraphicDivisorColumn: {
        const double scale = core->getChannelVisualScale(channel);
        return scale == 0 ? 1 : 1 / scale;
    }
    case OffsetColumn:
        return core->getChannelOffset(channel);
    default:
        return core->getFilter(kCutOffKinds[column], channel);
    }
}

// Writes an edited value into the core's montage, without rebuilding.
void writeValue(RizevuCore *core, int column, int channel, double value)
{
    switch (column) {
    case DivisorColumn:
        // A zero divisor is ignored, so the core keeps its last scale.
        if (value != 0)
            core->setChannelScale(channel, 1 / value, false);
        break;
    case GraphicDivisorColumn:
        if (value != 0)
            core->setChannelVisualScale(channel, 1 / value, false);
        break;
    case OffsetColumn:
        core->setChannelOffset(channel, value, false);
        break;
    default:
        // The core takes cut-offs as float, so the value is narrowed here.
        core->setFilter(kCutOffKinds[column], channel, float(value), false);
        break;
    }
}

} // namespace

MontageEditor::MontageEditor(RizevuCore *core, QWidget *parent)
    : QWidget(parent), m_core(core)
{
    m_layout = new QGridLayout(this);
    // The minimum width is set before the null check, so even an empty editor keeps it.
    setMinimumWidth(440);
    if (!core)
        return;

    m_defaultsButton = new QPushButton(GenericText::tr("Defaults"));
    m_applyButton = new QPushButton(GenericText::tr("Apply"));
    m_cancelButton = new QPushButton(GenericText::tr("Cancel"));
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(m_defaultsButton);
    buttons->addStretch(100);
    buttons->addWidget(m_applyButton);
    buttons->addWidget(m_cancelButton);
    // The buttons go in row 1; row 0 holds the table once fillTable adds it and takes all spare
    // height.
    m_layout->addLayout(buttons, 1, 0);
    m_layout->setRowStretch(0, 100);

    connect(m_applyButton, &QPushButton::clicked, this, &MontageEditor::apply);
    connect(m_defaultsButton, &QPushButton::clicked, this, &MontageEditor::restoreDefaults);
    connect(m_cancelButton, &QPushButton::clicked, this, &MontageEditor::cancel);

    fillTable();
}

void MontageEditor::fillTable()
{
    // The previous spin boxes' connections are cleared before their table goes away.
    m_connections.clear();
    if (m_table) {
        m_layout->removeWidget(m_table);
        m_table->hide();
        // Hidden and unparented at once so it leaves the window now; the object itself is deleted
        // once control returns to the event loop.
        m_table->setParent(nullptr);
        m_table->deleteLater();
        m_table = nullptr;
    }
    m_savedChannels.clear();
    // Returning here leaves no table and an empty snapshot, so a later Cancel restores nothing.
    if (!m_core || !m_core->isDeviceStarted())
        return;

    const QStringList names = m_core->getCurrentMontageChannelNames();
    const int count = int(names.size());
    // Example: 8 channels ask for 28 × 8 + 108 = 332 px.
    setMinimumHeight(28 * count + 108);

    m_table = new QTableWidget(count, ColumnCount);
    QStringList headers;
    for (const ColumnSpec &look : kColumns)
        headers << GenericText::tr(look.header);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setVerticalHeaderLabels(names);
    for (int channel = 0; channel < count; ++channel) {
        // The snapshot is taken from the core as the row is filled, before any box of the row is
        // connected, so it holds the values the table starts from.
        m_savedChannels.append(m_core->montageChannel(channel));
        for (int column = 0; column < ColumnCount; ++column) {
            const ColumnSpec &look = kColumns[column];
            const bool divisor = column == DivisorColumn || column == GraphicDivisorColumn;
            QDoubleSpinBox *box = divisor ? new DivisorSpinBox() : new QDoubleSpinBox();
            box->setRange(look.minimum, look.maximum);
            box->setSingleStep(look.step);
            box->setDecimals(look.decimals);
            {
                const QSignalBlocker blocker(box);
                // setValue clamps to the column's range. A clamped box shows the clamped value,
                // while the core keeps its own value until the box is edited.
                box->setValue(shownValue(m_core, column, channel));
            }
            // Each box writes its own channel and column on every change, arrow steps included.
            m_connections << connect(box, &QDoubleSpinBox::valueChanged, this, [this, column, channel](double value) {
                if (m_core)
                    writeValue(m_core, column, channel, value);
            });
            m_table->setCellWidget(channel, column, box);
        }
    }
    // Columns are 60 px wide, or wider where a header or a value needs it.
    m_table->resizeColumnsToContents();
    // The minimum width is the vertical header plus both frame borders plus every column, so at
    // that width all columns fit beside the channel names.
    int width = m_table->verticalHeader()->sizeHint().width() + 2 * m_table->frameWidth();
    for (int column = 0; column < ColumnCount; ++column) {
        m_table->setColumnWidth(column, std::max(60, m_table->columnWidth(column)));
        width += m_table->columnWidth(column);
    }
    m_table->setMinimumWidth(width);
    m_layout->addWidget(m_table, 0, 0);
}

void MontageEditor::apply()
{
    // The edits are already in the core, so this only rebuilds from them. The snapshot is kept, so
    // a later Cancel still goes back to the values the table was filled with.
    if (m_core)
        m_core->recreateDataAndFilters(false);
}

void MontageEditor::restoreDefaults()
{
    if (!m_core)
        return;
    // The table and snapshot are rebuilt after the reset, so Cancel then returns to the defaults.
    m_core->recreateDataAndFilters(true);
    fillTable();
}

void MontageEditor::cancel()
{
    if (m_core) {
        // Only cut-off and scale changes ask for a rebuild; visual scale and offset are written
        // back without one.
        bool rebuild = false;
        for (int channel = 0; channel < m_savedChannels.size(); ++channel) {
            const MontageChannel &saved = m_savedChannels.at(channel);
            // The core keeps cut-offs as float: a stored value counts as
            // changed unless single precision holds it exactly.
            const double cutOffs[3] = {saved.HP, saved.LP, saved.BS};
            for (int i = 0; i < 3; ++i) {
                if (cutOffs[i] != double(m_core->getFilter(kCutOffKinds[i], channel))) {
                    m_core->setFilter(kCutOffKinds[i], channel, float(cutOffs[i]), false);
                    rebuild = true;
                }
            }
            if (saved.scale != m_core->getChannelScale(channel)) {
                m_core->setChannelScale(channel, saved.scale, false);
                rebuild = true;
            }
            if (saved.visualScale != m_core->getChannelVisualScale(channel))
                m_core->setChannelVisualScale(channel, saved.visualScale, false);
            if (saved.offset != m_core->getChannelOffset(channel))
                m_core->setChannelOffset(channel, saved.offset, false);
        }
        if (rebuild)
            m_core->recreateDataAndFilters(false);
    }
    // close() sends a close event, so closeEvent emits closing on this path too.
    close();
}

void MontageEditor::closeEvent(QCloseEvent *event)
{
    emit closing();
    QWidget::closeEvent(event);
}
