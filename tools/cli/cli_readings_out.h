#pragma once
// The readings as the command-line tool prints them: one JSON object (a reading that does not exist is
// null) or aligned text lines.
#include <nlohmann/json.hpp>

#include "dsp/readings.h"

// nominalHz: the tone the readings were asked to look for, 0 for none (printed as null).
nlohmann::json ReadingsJson(const Readings& r, double nominalHz);
void PrintReadingsText(const Readings& r);
