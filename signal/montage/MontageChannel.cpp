/*
 * Builds a display channel from its main values and compares two channels field by field.
 */
#include "signal/montage/MontageChannel.h"

MontageChannel::MontageChannel(QString n, int g1, int g2, double lp, double hp, double bs, double sc, double vs,
                               double off)
    : G1(g1), G2(g2), LP(lp), HP(hp), BS(bs), scale(sc), visualScale(vs), offset(off), name(std::move(n))
{
}

bool MontageChannel::operator==(const MontageChannel &o) const
{
    // Every field takes part, including the filter orders, BS2, color and FT; doubles are compared
    // exactly.
    return G1 == o.G1 && G2 == o.G2 && LP == o.LP && LPOrder == o.LPOrder && HP == o.HP && HPOrder == o.HPOrder &&
           BS == o.BS && BS2 == o.BS2 && scale == o.scale && visualScale == o.visualScale && offset == o.offset &&
           name == o.name && color == o.color && FT == o.FT;
}
