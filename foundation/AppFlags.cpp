/*
 * Defines the process-wide blood-pressure switch, starting false.
 */
#include "foundation/AppFlags.h"

bool CalcBloodPressure = false;
