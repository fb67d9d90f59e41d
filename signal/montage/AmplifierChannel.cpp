/*
 * Holds one amplifier channel's settings: index, name, type, scale, two group words, and the
 * low-pass, high-pass and notch frequencies kept in Filters. These move in and out as JSON, as a
 * semicolon-separated key=value line read by position, and field by field as text for editors. For
 * editors, each filter also keeps a sorted list of offered values. Filters owns the filter objects
 * it builds from its frequencies and drops them whenever its values are replaced.
 */
#include "signal/montage/AmplifierChannel.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"

#include <QJsonValue>

#include <algorithm>

const QStringList AmplifierChannel::st_TypeRange{"EEG", "ECG", "EMG", "EOG", "Resp", "GSR", "PPG", "Temp"};
const QStringList AmplifierChannel::st_LPFRange{"0 ", "20", "30", "40", "50", "60", "70"};
const QStringList AmplifierChannel::st_HPFRange{"0 ", "0.5", "1", "2", "5", "10", "20", "50"};
const QStringList AmplifierChannel::st_BSFRange{"0 ", "50", "60"};
// Filled once, by fillGroupRange on the first construction, with the texts 0 to 136.
QStringList AmplifierChannel::st_GroupRange;

namespace {

QString realText(double v)
{
    // Six significant digits: 0.5 gives "0.5", 1234567 gives "1.23457e+06".
    return QString::number(v, 'g', 6);
}

float readReal(const QString &text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    // Text that is not a number reads as 0, so a bad field sets its value to 0 rather than keeping
    // the old one.
    return ok ? v : 0.0f;
}

int readInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

int indexOfValue(const QList<float> &values, float v)
{
    const qsizetype i = values.indexOf(v);
    // A value that was not offered gives index 0, the first entry of the list.
    return i < 0 ? 0 : int(i);
}

QStringList valueTexts(const QList<float> &values)
{
    QStringList out;
    for (float v : values)
        out.append(realText(double(v)));
    return out;
}

void offerValue(QList<float> &values, float v)
{
    // Values are compared exactly and the list stays in ascending order: offering 35 to 20, 30, 40
    // gives 20, 30, 35, 40; offering 30 again changes nothing.
    if (!values.contains(v)) {
        values.append(v);
        std::sort(values.begin(), values.end());
    }
}

} // namespace

// --- Filters ---------------------------------------------------------------

AmplifierChannel::Filters::Filters(const Filters &o)
    : LPF(o.LPF), HPF(o.HPF), BSF(o.BSF), samplingFrequency(o.samplingFrequency), LPFValues(o.LPFValues),
      HPFValues(o.HPFValues), BSFValues(o.BSFValues)
{
}

// Copies values only; the filter objects stay with the source, so no pointer is ever owned twice.
AmplifierChannel::Filters &AmplifierChannel::Filters::operator=(const Filters &o)
{
    if (this != &o) {
        LPF = o.LPF;
        HPF = o.HPF;
        BSF = o.BSF;
        samplingFrequency = o.samplingFrequency;
        LPFValues = o.LPFValues;
        HPFValues = o.HPFValues;
        BSFValues = o.BSFValues;
        // The filter objects built for the old values no longer match them.
        clearFilterList();
    }
    return *this;
}

AmplifierChannel::Filters::Filters(Filters &&o) noexcept
    : LPF(o.LPF), HPF(o.HPF), BSF(o.BSF), samplingFrequency(o.samplingFrequency), LPFValues(std::move(o.LPFValues)),
      HPFValues(std::move(o.HPFValues)), BSFValues(std::move(o.BSFValues)), filterList(std::move(o.filterList))
{
    // The source gives up its pointers, so only this object's destructor deletes them.
    o.filterList.clear();
}

AmplifierChannel::Filters &AmplifierChannel::Filters::operator=(Filters &&o) noexcept
{
    if (this != &o) {
        // The filters owned so far are deleted before the source's are taken over.
        clearFilterList();
        LPF = o.LPF;
        HPF = o.HPF;
        BSF = o.BSF;
        samplingFrequency = o.samplingFrequency;
        LPFValues = std::move(o.LPFValues);
        HPFValues = std::move(o.HPFValues);
        BSFValues = std::move(o.BSFValues);
        filterList = std::move(o.filterList);
        o.filterList.clear();
    }
    return *this;
}

AmplifierChannel::Filters::~Filters()
{
    clearFilterList();
}

void AmplifierChannel::Filters::fillFilterList()
{
    // Built once: later frequency changes take effect only after clearFilterList. A cut-off of 0
    // or less is left out. The order is low-pass, high-pass, then notch: fourth-order Butterworths
    // and a 1 Hz notch at samplingFrequency.
    if (!filterList.isEmpty())
        return;
    if (LPF > 0)
        filterList.append(new ButterworthFilter(AbstractFilter::LowPass, 4, samplingFrequency, LPF, LPF));
    if (HPF > 0)
        filterList.append(new ButterworthFilter(AbstractFilter::HighPass, 4, samplingFrequency, HPF, HPF));
    if (BSF > 0)
        filterList.append(new NotchFilter(samplingFrequency, BSF, 1.0f));
}

void AmplifierChannel::Filters::clearFilterList()
{
    qDeleteAll(filterList);
    filterList.clear();
}

// --- AmplifierChannel ------------------------------------------------------

AmplifierChannel::AmplifierChannel()
{
    fillGroupRange();
}

AmplifierChannel::AmplifierChannel(const QString &text) : AmplifierChannel()
{
    parseStringData(text);
}

AmplifierChannel::AmplifierChannel(const QJsonObject &json) : AmplifierChannel()
{
    // Missing keys leave 0 or an empty name.
    m_index = json.value(QStringLiteral("index")).toInt(0);
    m_name = json.value(QStringLiteral("name")).toString();
    // Any integer is taken as the type; getTextType maps one outside st_TypeRange to an empty
    // string.
    m_type = ChannelType(json.value(QStringLiteral("type")).toInt(0));
    m_scale = float(json.value(QStringLiteral("scale")).toDouble(0.0));
    // Read back as int and cast, pairing with toJson: a group word with every bit set is written
    // as -1 and comes back unchanged.
    m_groups.group1 = unsigned(json.value(QStringLiteral("G1")).toInt(0));
    m_groups.group2 = unsigned(json.value(QStringLiteral("G2")).toInt(0));
    const QJsonObject f = json.value(QStringLiteral("filters")).toObject();
    m_filters.LPF = float(f.value(QStringLiteral("LPF")).toDouble(0.0));
    m_filters.HPF = float(f.value(QStringLiteral("HPF")).toDouble(0.0));
    m_filters.BSF = float(f.value(QStringLiteral("BSF")).toDouble(0.0));
}

AmplifierChannel::AmplifierChannel(unsigned int index, float scale, ChannelType type)
    : m_index(int(index)), m_type(type), m_scale(scale)
{
    fillGroupRange();
}

AmplifierChannel::AmplifierChannel(const AmplifierChannel *other) : AmplifierChannel()
{
    // A null channel leaves the defaults in place.
    if (!other)
        return;
    m_index = other->m_index;
    m_scale = other->m_scale;
    m_groups = other->m_groups;
    m_filters = other->m_filters; // values, frequency and offered values; no filter objects
    m_type = other->m_type;
    m_name = other->m_name;
}

void AmplifierChannel::fillGroupRange()
{
    if (!st_GroupRange.isEmpty())
        return;
    for (int i = 0; i <= 136; ++i)
        st_GroupRange.append(QString::number(i));
}

QJsonObject AmplifierChannel::toJson() const
{
    QJsonObject filters;
    filters.insert(QStringLiteral("LPF"), double(m_filters.LPF));
    filters.insert(QStringLiteral("HPF"), double(m_filters.HPF));
    filters.insert(QStringLiteral("BSF"), double(m_filters.BSF));
    QJsonObject o;
    o.insert(QStringLiteral("index"), m_index);
    o.insert(QStringLiteral("name"), m_name);
    o.insert(QStringLiteral("type"), int(m_type));
    o.insert(QStringLiteral("scale"), double(m_scale));
    // Groups go out as signed integers so that their bit pattern comes back.
    o.insert(QStringLiteral("G1"), int(m_groups.group1));
    o.insert(QStringLiteral("G2"), int(m_groups.group2));
    o.insert(QStringLiteral("filters"), filters);
    return o;
}

void AmplifierChannel::parseStringData(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    // Fewer than seven parts leaves every field unchanged. The part's position, not its key,
    // selects the field. For "index=3;name=C3;type=EEG;g1=1;g2=0;scale=0.5;LPF=40", fields 0 to 6
    // are set and the rest keep their values.
    if (parts.size() < 7)
        return;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList pieces = parts[i].split(QLatin1Char('='));
        // Only the text between the first and second '=' is used; a part without '=' is skipped.
        if (pieces.size() >= 2)
            setCurrentValue(i, pieces[1]);
    }
}

QByteArray AmplifierChannel::makeTextView() const
{
    QString t;
    // Fields are written in the positions parseStringData reads them, ending in a newline that
    // readReal trims off the last value.
    t += QStringLiteral("index=") + QString::number(m_index);
    t += QStringLiteral(";name=") + m_name;
    t += QStringLiteral(";type=") + getTextType();
    t += QStringLiteral(";g1=") + QString::number(m_groups.group1);
    t += QStringLiteral(";g2=") + QString::number(m_groups.group2);
    t += QStringLiteral(";scale=") + realText(double(m_scale));
    t += QStringLiteral(";LPF=") + realText(double(m_filters.LPF));
    t += QStringLiteral(";HPF=") + realText(double(m_filters.HPF));
    t += QStringLiteral(";BSO=") + realText(double(m_filters.BSF));
    t += QLatin1Char('\n');
    return t.toUtf8();
}

QString AmplifierChannel::getTextFilterView()
{
    // Built on the first call and reused until setLPF, setHPF or setBSF clears it; %f writes six
    // decimals, e.g. "HP:0.500000;LP:40.000000;BS:50.000000;".
    if (m_textFilterView.isEmpty())
        m_textFilterView = QString::asprintf("HP:%f;LP:%f;BS:%f;", double(m_filters.HPF), double(m_filters.LPF),
                                             double(m_filters.BSF));
    return m_textFilterView;
}

QString AmplifierChannel::getTextType() const
{
    // A type outside st_TypeRange gives an empty string.
    if (m_type < 0 || m_type >= st_TypeRange.size())
        return QString();
    return st_TypeRange[m_type];
}

void AmplifierChannel::setTextChannelType(const QString &text)
{
    const qsizetype i = st_TypeRange.indexOf(text);
    // Matches case-sensitively; unknown text becomes EEG.
    m_type = i < 0 ? EEG : ChannelType(i);
}

void AmplifierChannel::setCurrentValue(int field, const QString &text)
{
    // Field numbers follow the text line; numbers outside 0 to 8 are ignored.
    switch (field) {
    case 0:
        m_index = readInt(text);
        break;
    case 1:
        m_name = text;
        break;
    case 2:
        setTextChannelType(text);
        break;
    case 3:
        m_groups.group1 = unsigned(readInt(text));
        break;
    case 4:
        m_groups.group2 = unsigned(readInt(text));
        break;
    case 5:
        m_scale = readReal(text);
        break;
    case 6:
        m_filters.LPF = readReal(text);
        break;
    case 7:
        m_filters.HPF = readReal(text);
        break;
    case 8:
        m_filters.BSF = readReal(text);
        break;
    default:
        break;
    }
}

QString AmplifierChannel::getTextValue(int field) const
{
    switch (field) {
    case 0:
        return QString::number(m_index);
    case 1:
        return m_name;
    case 2:
        return getTextType();
    case 3:
        return QString::number(m_groups.group1);
    case 4:
        return QString::number(m_groups.group2);
    case 5:
        return realText(double(m_scale));
    case 6:
        return realText(double(m_filters.LPF));
    case 7:
        return realText(double(m_filters.HPF));
    case 8:
        return realText(double(m_filters.BSF));
    default:
        return QString();
    }
}

void AmplifierChannel::setLPF(float value)
{
    m_textFilterView.clear();
    m_filters.LPF = value;
    // Adds the value to the offered list if new, so getCurrentIndexLPF finds it.
    offerValue(m_filters.LPFValues, value);
}

void AmplifierChannel::setHPF(float value)
{
    m_textFilterView.clear();
    m_filters.HPF = value;
    offerValue(m_filters.HPFValues, value);
}

void AmplifierChannel::setBSF(float value)
{
    m_textFilterView.clear();
    m_filters.BSF = value;
    offerValue(m_filters.BSFValues, value);
}

QStringList AmplifierChannel::getLPFValues() const
{
    return valueTexts(m_filters.LPFValues);
}

QStringList AmplifierChannel::getHPFValues() const
{
    return valueTexts(m_filters.HPFValues);
}

QStringList AmplifierChannel::getBSFValues() const
{
    return valueTexts(m_filters.BSFValues);
}

int AmplifierChannel::getCurrentIndexLPF() const
{
    // For example, LPF 40 among offered 20, 30, 40 gives 2.
    return indexOfValue(m_filters.LPFValues, m_filters.LPF);
}

int AmplifierChannel::getCurrentIndexHPF() const
{
    return indexOfValue(m_filters.HPFValues, m_filters.HPF);
}

int AmplifierChannel::getCurrentIndexBSF() const
{
    return indexOfValue(m_filters.BSFValues, m_filters.BSF);
}

void AmplifierChannel::setFilterData(const Filters &filters)
{
    // Only the three cut-offs are taken; the sampling frequency, offered values and built filter
    // objects stay as they were.
    m_filters.LPF = filters.LPF;
    m_filters.HPF = filters.HPF;
    m_filters.BSF = filters.BSF;
}
