#pragma once
// The document sensor's initial level from ten reference A/D readings.
#include "Scanner.h"

enum { DocumentSensorReadings = 10 };

// 1.1 × the mean of the readings that sum to nSum, raised to the next
// integer when it has a fraction.
int DocumentSensorLevel(int nSum);
