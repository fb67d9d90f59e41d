#pragma once

// Storage of one numeric setting with its default and range (the same numbers
// the class information states for the editor and the file).
template <typename T>
struct BoundedSetting
{
    T value;
    T defaultValue;
    T minimum;
    T maximum;
    T step;

    BoundedSetting(T def, T min, T max, T stepSize)
        : value(def), defaultValue(def), minimum(min), maximum(max), step(stepSize)
    {
    }

    // The smaller of the value and the maximum, raised to the minimum when it
    // is not above it (so a value that is not a number ends at the minimum).
    // The step is not applied. Stores the result and returns whether the
    // stored value changed.
    bool assign(T candidate)
    {
        if (candidate > maximum)
            candidate = maximum;
        if (!(minimum < candidate))
            candidate = minimum;
        if (candidate == value)
            return false;
        value = candidate;
        return true;
    }
};

// Storage of a setting that is not clamped (texts, bools, enumerations,
// points); points compare fuzzily, as QPointF's == does.
template <typename T>
struct PlainSetting
{
    T value;
    T defaultValue;

    explicit PlainSetting(T def) : value(def), defaultValue(def) {}

    // Stores the value; returns whether it changed.
    bool assign(const T &candidate)
    {
        if (candidate == value)
            return false;
        value = candidate;
        return true;
    }
};

// Setter and reset of a setting held in a BoundedSetting or PlainSetting
// member: the setter stores (clamping a bounded value), returns when nothing
// changed, else emits changed<Name> with the stored value and reports the
// change to the settings base (which saves the file).
#define KR_SETTING(Class, Type, Name, member)                                                                  \
    void Class::set##Name(Type value)                                                                                  \
    {                                                                                                                  \
        if (!member.assign(value))                                                                                     \
            return;                                                                                                    \
        emit changed##Name(member.value);                                                                              \
        changedProperty(QStringLiteral(#Name));                                                                        \
    }                                                                                                                  \
    void Class::reset##Name()                                                                                          \
    {                                                                                                                  \
        set##Name(member.defaultValue);                                                                                \
    }

