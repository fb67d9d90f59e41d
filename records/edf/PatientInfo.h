#pragma once

#include <QString>

// Patient fields of an EDF+ header, shared by the writer and the reader.
// Sex: 1 male ("M"), 0 female ("F"), -1 unknown.
struct PatientInfo
{
    int sex = -1;
    int birthYear = 0;
    int birthMonth = 0;
    int birthDay = 0;
    QString patientName;
    QString equipment;
    QString patientCode;
    QString additional;
};
