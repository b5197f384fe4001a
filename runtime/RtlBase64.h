// Base64 of the standard alphabet (RFC 4648: "+", "/", "=" padding), the form
// that HTTP credentials and JSON byte values are written in.
#pragma once

#include "RtlString.h"

// Padded, with no line breaks.
String Base64Encode(const TBytes& ABytes);
String Base64Encode(const std::uint8_t* AData, std::size_t ASize);

// Blanks (space, TAB, CR, LF) are skipped and padding may be left out. False
// for any other character outside the alphabet, for data after padding, more
// than two "=" or a lone last character; ABytes then holds nothing.
bool Base64Decode(StringView AText, TBytes& ABytes);
