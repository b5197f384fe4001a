// The dates of cookie "expires" attributes: "Wed, 09-Jun-2021 10:18:14 GMT"
// and its relatives (spaces or dashes between day, month and year, two- or
// four-digit years, an optional AM/PM, a numeric zone offset).
//
// The text comes from the network, so every field is checked: a date that
// does not exist (31 February, hour 25) is no date at all, never an exception
// and never a neighbouring day.
#pragma once

#include "RtlDateTime.h"
#include "RtlString.h"

// Reads AText as universal time and gives the moment in local time; false
// when the text holds no valid date.
bool TryParseCookieDate(StringView AText, TDateTime& ALocal);
