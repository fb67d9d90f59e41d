#pragma once
// One displayed channel of a display montage: which device channels it shows
// (G1, minus G2 when G2 names a device channel), how it is scaled and filtered.

#include <QMetaType>
#include <QString>

class MontageChannel
{
public:
    MontageChannel() = default;
    // LPOrder, HPOrder, BS2, color and FT keep their defaults.
    MontageChannel(QString name, int G1, int G2, double LP, double HP, double BS, double scale, double visualScale,
                   double offset);

    bool operator==(const MontageChannel &o) const;
    bool operator!=(const MontageChannel &o) const { return !(*this == o); }

    int G1 = -1;
    int G2 = -1;
    double LP = 0;
    int LPOrder = 4;
    double HP = 0;
    int HPOrder = 4;
    double BS = 0;
    double BS2 = 0;
    double scale = 1;
    double visualScale = 1;
    double offset = 0;
    QString name;
    QString color;
    int FT = 1;
};

Q_DECLARE_METATYPE(MontageChannel)
