/*
 * A KRSettings subclass for tests, with one Q_PROPERTY for each value type the settings file
 * stores: int, double, float, bool, an enum, strings, string lists, colours, points, sizes, bytes
 * and a string map. Every property carries class info marking it editable, and most carry a
 * default written as C++ source text, such as a quoted string, a qualified enum value or a QColor
 * constructor; Count adds bounds and a step, and Cutoff a suffix. Every setter changes its member
 * only when the value differs, then emits its own signal and passes the property name to
 * changedProperty. Count and Range also have reset slots that set the value named as their
 * default.
 */
#pragma once

#include "foundation/settings/KRSettings.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QStringList>

// A settings class with one property of every kind the settings file stores.
class FixtureSettings : public KRSettings
{
    Q_OBJECT
public:
    // Q_ENUM registers the values with the meta-object, so they can be turned to and from their
    // names, such as Sine.
    enum Mode { Random, Sine, Square };
    Q_ENUM(Mode)

private:
    // Count is the only property with minimum, maximum and step class info, and one of two with a
    // RESET slot.
    Q_PROPERTY(int Count READ getCount WRITE setCount RESET resetCount NOTIFY changedCount)
    Q_CLASSINFO("CountEditable", "true")
    Q_CLASSINFO("CountDefault", "7")
    Q_CLASSINFO("CountMinimum", "0")
    Q_CLASSINFO("CountMaximum", "100")
    Q_CLASSINFO("CountStep", "1")

    Q_PROPERTY(double Gain READ getGain WRITE setGain NOTIFY changedGain)
    Q_CLASSINFO("GainEditable", "true")
    Q_CLASSINFO("GainDefault", "1e-3")

    Q_PROPERTY(float Cutoff READ getCutoff WRITE setCutoff NOTIFY changedCutoff)
    Q_CLASSINFO("CutoffEditable", "true")
    Q_CLASSINFO("CutoffDefault", "60.0f")
    Q_CLASSINFO("CutoffSuffix", "Hz")

    Q_PROPERTY(bool Enabled READ getEnabled WRITE setEnabled NOTIFY changedEnabled)
    Q_CLASSINFO("EnabledEditable", "true")
    Q_CLASSINFO("EnabledDefault", "true")

    Q_PROPERTY(Mode SignalMode READ getSignalMode WRITE setSignalMode NOTIFY changedSignalMode)
    Q_CLASSINFO("SignalModeEditable", "true")
    Q_CLASSINFO("SignalModeDefault", "FixtureSettings::Mode::Sine")

    Q_PROPERTY(QString Name READ getName WRITE setName NOTIFY changedName)
    Q_CLASSINFO("NameEditable", "true")
    Q_CLASSINFO("NameDefault", "\"XLSX\"")

    Q_PROPERTY(QStringList Channels READ getChannels WRITE setChannels NOTIFY changedChannels)
    Q_CLASSINFO("ChannelsEditable", "true")

    Q_PROPERTY(QColor Colour READ getColour WRITE setColour NOTIFY changedColour)
    Q_CLASSINFO("ColourEditable", "true")
    Q_CLASSINFO("ColourDefault", "QColor(\"#C44\")")

    Q_PROPERTY(QPointF Range READ getRange WRITE setRange RESET resetRange NOTIFY changedRange)
    Q_CLASSINFO("RangeEditable", "true")
    Q_CLASSINFO("RangeDefault", "QPointF(0.15,0.32)")

    Q_PROPERTY(QPointF Window READ getWindow WRITE setWindow NOTIFY changedWindow)
    Q_CLASSINFO("WindowEditable", "true")
    Q_CLASSINFO("WindowDefault", "QPointF(1.5,2.5)")

    Q_PROPERTY(QPoint Position READ getPosition WRITE setPosition NOTIFY changedPosition)
    Q_CLASSINFO("PositionEditable", "true")

    Q_PROPERTY(QSize Area READ getArea WRITE setArea NOTIFY changedArea)
    Q_CLASSINFO("AreaEditable", "true")

    Q_PROPERTY(QByteArray Blob READ getBlob WRITE setBlob NOTIFY changedBlob)
    Q_CLASSINFO("BlobEditable", "true")

    Q_PROPERTY(StringMap Labels READ getLabels WRITE setLabels NOTIFY changedLabels)
    Q_CLASSINFO("LabelsEditable", "true")

    Q_PROPERTY(int Internal READ getInternal WRITE setInternal NOTIFY changedInternal)
    Q_CLASSINFO("InternalEditable", "True")
    Q_CLASSINFO("InternalDefault", "5")

public:
    using StringMap = QMap<QString, QString>;

    // Forwards the path, auto-save flag, parent and format to KRSettings; by default the path is
    // empty, auto-save is on and the format is XML.
    explicit FixtureSettings(const QString &path = QString(), bool autoSave = true, QObject *parent = nullptr,
                             KRSettingsFormat format = XML)
        : KRSettings(path, autoSave, parent, format)
    {
    }

    // These are the READ entries of the properties, so reading a property through the meta-object
    // returns the member as it stands.
    int getCount() const { return m_count; }
    double getGain() const { return m_gain; }
    float getCutoff() const { return m_cutoff; }
    bool getEnabled() const { return m_enabled; }
    Mode getSignalMode() const { return m_mode; }
    QString getName() const { return m_name; }
    QStringList getChannels() const { return m_channels; }
    QColor getColour() const { return m_colour; }
    QPointF getRange() const { return m_range; }
    QPointF getWindow() const { return m_window; }
    QPoint getPosition() const { return m_position; }
    QSize getArea() const { return m_area; }
    QByteArray getBlob() const { return m_blob; }
    StringMap getLabels() const { return m_labels; }
    int getInternal() const { return m_internal; }

public slots:
    // An equal value does nothing: no signal and no changedProperty call. Otherwise the member is
    // updated before the signal, so a slot that calls getCount() sees the new value, and the name
    // passed to changedProperty matches the Q_PROPERTY name.
    void setCount(int v) { if (v != m_count) { m_count = v; emit changedCount(v); changedProperty("Count"); } }
    // Sets 7, matching CountDefault, so the two must change together; when Count is already 7
    // nothing is emitted, because setCount skips equal values.
    void resetCount() { setCount(7); }
    // The comparison is exact, and a NaN always counts as a change because NaN compares unequal to
    // everything, itself included.
    void setGain(double v) { if (v != m_gain) { m_gain = v; emit changedGain(v); changedProperty("Gain"); } }
    // The argument is already a float here, so two doubles that round to the same float make no
    // change.
    void setCutoff(float v) { if (v != m_cutoff) { m_cutoff = v; emit changedCutoff(v); changedProperty("Cutoff"); } }
    void setEnabled(bool v) { if (v != m_enabled) { m_enabled = v; emit changedEnabled(v); changedProperty("Enabled"); } }
    void setSignalMode(Mode v) { if (v != m_mode) { m_mode = v; emit changedSignalMode(v); changedProperty("SignalMode"); } }
    void setName(const QString &v) { if (v != m_name) { m_name = v; emit changedName(v); changedProperty("Name"); } }
    void setChannels(const QStringList &v) { if (v != m_channels) { m_channels = v; emit changedChannels(v); changedProperty("Channels"); } }
    void setColour(const QColor &v) { if (v != m_colour) { m_colour = v; emit changedColour(v); changedProperty("Colour"); } }
    void setRange(const QPointF &v) { if (v != m_range) { m_range = v; emit changedRange(v); changedProperty("Range"); } }
    // Sets (0.15, 0.32), the same point as RangeDefault.
    void resetRange() { setRange(QPointF(0.15, 0.32)); }
    void setWindow(const QPointF &v) { if (v != m_window) { m_window = v; emit changedWindow(v); changedProperty("Window"); } }
    void setPosition(const QPoint &v) { if (v != m_position) { m_position = v; emit changedPosition(v); changedProperty("Position"); } }
    void setArea(const QSize &v) { if (v != m_area) { m_area = v; emit changedArea(v); changedProperty("Area"); } }
    void setBlob(const QByteArray &v) { if (v != m_blob) { m_blob = v; emit changedBlob(v); changedProperty("Blob"); } }
    // QMap keeps its keys sorted, so maps with the same entries compare equal whatever order they
    // were filled in, and setting one makes no change.
    void setLabels(const StringMap &v) { if (v != m_labels) { m_labels = v; emit changedLabels(v); changedProperty("Labels"); } }
    void setInternal(int v) { if (v != m_internal) { m_internal = v; emit changedInternal(v); changedProperty("Internal"); } }

signals:
    void changedCount(int value);
    void changedGain(double value);
    void changedCutoff(float value);
    void changedEnabled(bool value);
    void changedSignalMode(FixtureSettings::Mode value);
    void changedName(QString value);
    void changedChannels(QStringList value);
    void changedColour(QColor value);
    void changedRange(QPointF value);
    void changedWindow(QPointF value);
    void changedPosition(QPoint value);
    void changedArea(QSize value);
    void changedBlob(QByteArray value);
    void changedLabels(FixtureSettings::StringMap value);
    void changedInternal(int value);

private:
    // The members start at 0, 0, false, Random, empty and black, not at the class-info defaults
    // (Count 7, Gain 1e-3, Enabled true, SignalMode Sine, Colour #C44). Reading a member right
    // after construction therefore shows whether a default has been applied.
    int m_count = 0;
    double m_gain = 0;
    float m_cutoff = 0;
    bool m_enabled = false;
    Mode m_mode = Random;
    QString m_name;
    QStringList m_channels;
    QColor m_colour = QColor(Qt::black);
    QPointF m_range;
    QPointF m_window;
    QPoint m_position;
    QSize m_area;
    QByteArray m_blob;
    StringMap m_labels;
    int m_internal = 0;
};
