/*
 * Maps each ECG annotation code to its display name, the code being the name's position in one
 * list.
 */
#include "signal/ecg/AnnotationCodes.h"

// A name's index is its code, so inserting, removing or reordering entries renumbers every code
// after that point; index 0 is "notQRS" and index 50 is "S". The count of 51 stated with the
// declaration has to change with the list.
const QStringList annotationCodeNames = {
    QStringLiteral("notQRS"), QStringLiteral("N"),       QStringLiteral("LBBB"),    QStringLiteral("RBBB"),
    QStringLiteral("ABERR"),  QStringLiteral("PVC"),     QStringLiteral("FUSION"),  QStringLiteral("NPC"),
    QStringLiteral("APC"),    QStringLiteral("SVPB"),    QStringLiteral("VESC"),    QStringLiteral("NESC"),
    QStringLiteral("PACE"),   QStringLiteral("UNKNOWN"), QStringLiteral("NOISE"),   QStringLiteral("q"),
    QStringLiteral("ARFCT"),  QStringLiteral("Q"),       QStringLiteral("STCH"),    QStringLiteral("TCH"),
    QStringLiteral("SYSTOLE"), QStringLiteral("DIASTOLE"), QStringLiteral("NOTE"),  QStringLiteral("MEASURE"),
    QStringLiteral("P"),      QStringLiteral("BBB"),     QStringLiteral("PACESP"),  QStringLiteral("T"),
    QStringLiteral("RTM"),    QStringLiteral("U"),       QStringLiteral("LEARN"),   QStringLiteral("FLWAV"),
    QStringLiteral("VFON"),   QStringLiteral("VFOFF"),   QStringLiteral("AESC"),    QStringLiteral("SVESC"),
    QStringLiteral("LINK"),   QStringLiteral("NAPC"),    QStringLiteral("PFUSE"),   QStringLiteral("("),
    QStringLiteral(")"),      QStringLiteral("RONT"),    QStringLiteral("(p"),      QStringLiteral("p)"),
    QStringLiteral("(t"),     QStringLiteral("t)"),      QStringLiteral("ECT"),     QStringLiteral("r"),
    QStringLiteral("R"),      QStringLiteral("s"),       QStringLiteral("S"),
};
