// The value of a node as text (Value, AsString) and as typed values, with
// the conversions across types that the typed reads allow, and the variant
// and byte forms.
#include "qjson.h"

#include "RtlBase64.h"
#include "RtlConvert.h"
#include "RtlFormat.h"
#include "qfloattext.h"
#include "qjson_datetime.h"
#include "qjson_number.h"
#include "qjson_parse.h"

#include <cmath>
#include <limits>

namespace {

// A text that holds nothing but a number (blanks around allowed).
bool ReadWholeNumber(StringView text, long double& value, bool& isFloat) {
    // Blanks are trimmed from both ends first, and the number must then end exactly at the trimmed
    // end, so " 12 " passes while "12x" fails because p stops short of end.
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end && IsQBlank(*p))
        ++p;
    while (end > p && IsQBlank(end[-1]))
        --end;
    // An empty or all-blank text is refused here, before ReadNumber is called.
    return p < end && ReadNumber(p, end, value, isFloat) && p == end;
}

String FloatText(const long double& v) {
    // The length comes from the count that FormatFloatGeneral15 returns, so the rest of the buffer
    // is never read.
    char16_t buf[kFloatTextMax];
    return String(buf, FormatFloatGeneral15(v, buf));
}

// Truncation to 64 bits, refusing values outside the range.
bool TruncToInt64(long double v, std::int64_t& result) {
    // Truncation goes toward zero, so -3.7 gives -3. The bounds are -2^63 (kept) and 2^63
    // (refused), and both are exact in long double. Writing the test as a negated range also
    // refuses NaN, so 9.3e18 or NaN returns false.
    const long double t = std::trunc(v);
    if (!(t >= -9223372036854775808.0L && t < 9223372036854775808.0L)) return false;
    result = static_cast<std::int64_t>(t);
    return true;
}

} // namespace

// This always throws. The typed reads below end with a call to it and have no return after it.
void TQJson::RaiseConvert(const char16_t* ATarget) const {
    throw Exception(
        Format(u"%s 不是一个有效的 %s 类型的值。", {JsonTypeName(FDataType), String(ATarget)}));
}

String TQJson::EncodeDateTime(TDateTime AValue) {
    return FormatJsonDateTime(AValue);
}

// --- text ----------------------------------------------------------------------

String TQJson::GetValue() const {
    // Null and unknown give the literal text null, and containers give their compact encoding.
    // Every case returns, so the throw at the end is reached only for a data type value outside
    // these cases.
    switch (FDataType) {
    case jdtUnknown:
    case jdtNull:
        return u"null";
    case jdtString:
        return FValue.AsString;
    case jdtInteger:
        return IntToStr(FValue.AsInt64);
    case jdtFloat:
        return FloatText(FValue.AsFloat);
    case jdtBcd:
        return BcdToStr(*FValue.AsBcd);
    case jdtBoolean:
        return FValue.AsBoolean ? u"true" : u"false";
    case jdtDateTime:
        return FormatJsonDateTime(FValue.AsFloat);
    case jdtArray:
    case jdtObject:
        return Encode(true, false, u"  ");
    }
    throw QException(Format(u"%s 不是一个有效的 %s 类型的值。",
                            {IntToStr(static_cast<int>(FDataType)), String(u"DataType")}));
}

String TQJson::GetAsString() const {
    // Unlike GetValue, null and unknown give empty text here rather than "null".
    if (FDataType == jdtUnknown || FDataType == jdtNull) return String();
    return GetValue();
}

String TQJson::ToString() const {
    return GetAsString();
}

void TQJson::SetValue(const String& AValue) {
    // The node keeps its current kind where it can, so the same text is read differently by type.
    switch (FDataType) {
    case jdtString:
        FValue.AsString = AValue;
        break;
    case jdtBoolean:
        FValue.AsBoolean = StrToBool(AValue);
        break;
    case jdtInteger:
    case jdtFloat: {
        long double v;
        bool isFloat;
        if (!ReadWholeNumber(AValue, v, isFloat))
            throw Exception(Format(u"\"%s\"不是有效的数值。", {AValue}));
        std::int64_t i;
        // A whole value in range becomes an integer even if it was written with a fraction or an
        // exponent. For example, "3.0" stores integer 3. "1e19" is above 2^63, so it stays a
        // float. A float node can therefore change to integer here.
        if (v == std::trunc(v) && TruncToInt64(v, i))
            SetAsInt64(i);
        else
            SetAsFloat(v);
        break;
    }
    case jdtDateTime: {
        TDateTime v;
        if (!TryParseJsonDateTime(AValue, v))
            throw Exception(Format(u"\"%s\"不是一个有效的日期时间值。", {AValue}));
        FValue.AsFloat = v;
        break;
    }
    case jdtArray:
    case jdtObject:
        // The old children are cleared before the text is parsed into this node.
        Clear();
        Parse(AValue);
        break;
    // Null, unknown, Bcd and any other type land here.
    default:
        // One JSON value of any kind; text that is none stays text.
        if (!TQJsonParser::TryReadValueText(this, AValue)) SetAsString(AValue);
        break;
    }
}

// --- typed reads ------------------------------------------------------------------

std::int64_t TQJson::GetAsInt64() const {
    // Float and date-time values are truncated, and strings must be a whole number text. For
    // example, "2.9" gives 2, while "1e30" is out of range and throws. Null and unknown read as 0,
    // and containers throw.
    std::int64_t result = 0;
    switch (FDataType) {
    case jdtInteger:
        return FValue.AsInt64;
    case jdtFloat:
    case jdtDateTime:
        if (TruncToInt64(FValue.AsFloat, result)) return result;
        break;
    case jdtBcd:
        if (TryBcdToInt64(*FValue.AsBcd, result)) return result;
        break;
    case jdtBoolean:
        return FValue.AsBoolean ? 1 : 0;
    case jdtString: {
        long double v;
        bool isFloat;
        if (ReadWholeNumber(FValue.AsString, v, isFloat) && TruncToInt64(v, result)) return result;
        break;
    }
    case jdtNull:
    case jdtUnknown:
        return 0;
    default:
        break;
    }
    RaiseConvert(u"Numeric");
}

long double TQJson::GetAsFloat() const {
    switch (FDataType) {
    case jdtFloat:
        return FValue.AsFloat;
    case jdtInteger:
        return static_cast<long double>(FValue.AsInt64);
    case jdtBcd:
        return BcdToFloat(*FValue.AsBcd);
    case jdtBoolean:
        // A boolean reads as 1 or 0.
        return FValue.AsBoolean ? 1 : 0;
    case jdtString: {
        long double v;
        bool isFloat;
        // The isFloat flag is ignored, so any numeric text is returned as it parsed.
        if (ReadWholeNumber(FValue.AsString, v, isFloat)) return v;
        break;
    }
    case jdtNull:
    case jdtUnknown:
        return 0;
    default:
        break;
    }
    RaiseConvert(u"Numeric");
}

bool TQJson::GetAsBoolean() const {
    // Null and unknown are not listed here, so they throw, unlike the numeric and date-time reads,
    // which give 0.
    switch (FDataType) {
    case jdtBoolean:
        return FValue.AsBoolean;
    case jdtString: {
        bool v;
        if (TryStrToBool(FValue.AsString, v)) return v;
        break;
    }
    case jdtInteger:
        return FValue.AsInt64 != 0;
    case jdtFloat:
        return FValue.AsFloat != 0;
    case jdtBcd:
        // A Bcd is false only when BcdToStr gives exactly the text "0".
        return BcdToStr(*FValue.AsBcd) != u"0";
    default:
        break;
    }
    RaiseConvert(u"Boolean");
}

TDateTime TQJson::GetAsDateTime() const {
    switch (FDataType) {
    case jdtDateTime:
    case jdtFloat:
        // Date-time and float share the same stored field, so either one is returned unchanged.
        return static_cast<TDateTime>(FValue.AsFloat);
    case jdtInteger:
        return static_cast<TDateTime>(FValue.AsInt64);
    case jdtBcd:
        return static_cast<TDateTime>(BcdToFloat(*FValue.AsBcd));
    case jdtString: {
        TDateTime v;
        if (TryParseJsonDateTime(FValue.AsString, v)) return v;
        break;
    }
    case jdtNull:
    case jdtUnknown:
        return 0;
    default:
        break;
    }
    RaiseConvert(u"DateTime");
}

TBcd TQJson::GetAsBcd() const {
    switch (FDataType) {
    case jdtBcd:
        return *FValue.AsBcd;
    case jdtInteger:
        return IntegerToBcd(FValue.AsInt64);
    case jdtFloat:
        return FloatToBcd(FValue.AsFloat);
    case jdtBoolean:
        return IntegerToBcd(FValue.AsBoolean ? 1 : 0);
    case jdtString: {
        TBcd v;
        if (TryStrToBcd(FValue.AsString, v)) return v;
        break;
    }
    case jdtNull:
    case jdtUnknown:
        // Null and unknown give a default-constructed TBcd.
        return TBcd();
    default:
        break;
    }
    RaiseConvert(u"Bcd");
}

bool TQJson::IsDateTime() const {
    TDateTime v;
    // A string counts as a date-time when it parses as one.
    return FDataType == jdtDateTime ||
           (FDataType == jdtString && TryParseJsonDateTime(FValue.AsString, v));
}

// --- typed writes -------------------------------------------------------------------

void TQJson::SetAsString(const String& AValue) {
    SetDataType(jdtString);
    FValue.AsString = AValue;
}

void TQJson::SetAsInt64(std::int64_t AValue) {
    SetDataType(jdtInteger);
    FValue.AsInt64 = AValue;
}

void TQJson::SetAsBoolean(bool AValue) {
    SetDataType(jdtBoolean);
    FValue.AsBoolean = AValue;
}

void TQJson::SetAsFloat(long double AValue) {
    // Non-finite values are refused before SetDataType is called, so the node keeps its old type
    // and value.
    if (!std::isfinite(AValue)) throw Exception(u"NaN/+∞/-∞不受JSON规范支持。");
    SetDataType(jdtFloat);
    FValue.AsFloat = AValue;
}

void TQJson::SetAsDateTime(TDateTime AValue) {
    SetDataType(jdtDateTime);
    FValue.AsFloat = AValue;
}

void TQJson::SetAsBcd(const TBcd& AValue) {
    SetDataType(jdtBcd);
    *FValue.AsBcd = AValue;
}

// --- container text -------------------------------------------------------------------

String TQJson::GetAsJson() const {
    return Encode(true, false, u"  ");
}

void TQJson::SetAsJson(const String& AValue) {
    Parse(AValue);
}

String TQJson::GetAsObject() const {
    // Only an object passes this check, so an array throws here too.
    if (FDataType != jdtObject) RaiseConvert(u"Object");
    return GetAsJson();
}

String TQJson::GetAsArray() const {
    if (FDataType != jdtArray) RaiseConvert(u"Array");
    return GetAsJson();
}

void TQJson::SetAsObject(const String& AValue) {
    // The text is parsed into a temporary first, so a parse error or a wrong kind leaves this node
    // untouched. The error names the parsed type: for example, "[1]" reports an array.
    TQJson parsed;
    parsed.Parse(AValue);
    if (!parsed.IsObject()) parsed.RaiseConvert(u"Object");
    Assign(&parsed);
}

void TQJson::SetAsArray(const String& AValue) {
    TQJson parsed;
    parsed.Parse(AValue);
    if (!parsed.IsArray()) parsed.RaiseConvert(u"Array");
    Assign(&parsed);
}

// --- variants -----------------------------------------------------------------------

Variant TQJson::GetAsVariant() const {
    // Unknown maps to an empty variant and null to a Null variant. The default case turns each
    // child into a variant array element, which drops member names.
    switch (FDataType) {
    case jdtUnknown:
        return Variant();
    case jdtNull:
        return Variant::Null();
    case jdtString:
        return Variant(FValue.AsString);
    case jdtInteger:
        return Variant(FValue.AsInt64);
    case jdtFloat:
        // The long double is narrowed to double here, which can lose digits.
        return Variant(static_cast<double>(FValue.AsFloat));
    case jdtBcd:
        // A variant has no decimal of this size; its text keeps every digit.
        return Variant(BcdToStr(*FValue.AsBcd));
    case jdtBoolean:
        return Variant(FValue.AsBoolean);
    case jdtDateTime:
        return Variant::FromDate(static_cast<double>(FValue.AsFloat));
    default: {
        std::vector<Variant> elements;
        elements.reserve(Items().size());
        for (const TQJson* child : Items())
            elements.push_back(child->GetAsVariant());
        return Variant(std::move(elements));
    }
    }
}

void TQJson::SetAsVariant(const Variant& AValue) {
    if (AValue.IsArray()) {
        // Each element is added as a new child and converted recursively, so nested arrays stay
        // nested.
        SetDataType(jdtArray);
        Clear();
        for (const Variant& element : AValue.Elements())
            Add()->SetAsVariant(element);
        return;
    }
    switch (AValue.VarType()) {
    case varEmpty:
    case varNull:
    case varUnknown:
        SetDataType(jdtNull);
        return;
    case varShortInt:
    case varSmallint:
    case varInteger:
    case varInt64:
        SetAsInt64(AValue.AsInt64());
        return;
    case varByte:
    case varWord:
    case varLongWord:
    case varUInt64: {
        const std::uint64_t v = AValue.AsUInt64();
        // Above the signed range a 64-bit integer would change its value.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            SetAsBcd(StrToBcd(UIntToStr(v)));
        else
            SetAsInt64(static_cast<std::int64_t>(v));
        return;
    }
    case varSingle:
    case varDouble:
        SetAsFloat(AValue.AsDouble());
        return;
    case varCurrency:
        // Currency is read as an integer scaled by 10000, so 12345 becomes 1.2345.
        SetAsFloat(static_cast<long double>(AValue.AsInt64()) / 10000);
        return;
    case varDate:
        SetAsDateTime(AValue.AsDouble());
        return;
    case varOleStr:
    case varString:
    case varUString:
        SetAsString(AValue.AsString());
        return;
    case varBoolean:
        SetAsBoolean(AValue.AsBoolean());
        return;
    default:
        break;
    }
    // A custom variant becomes a float when it converts to a finite double, and its text
    // otherwise.
    if (const TCustomVariantType* custom = AValue.Custom()) {
        double d;
        if (custom->TryToDouble(d) && std::isfinite(d))
            SetAsFloat(d);
        else
            SetAsString(custom->ToString());
        return;
    }
    throw Exception(Format(u"不支持的变体类型 %d 。", {static_cast<int>(AValue.VarType())}));
}

// --- bytes ------------------------------------------------------------------------

TBytes TQJson::GetAsHexBytes() const {
    // Null and unknown give no bytes, and only strings convert. Blanks are skipped anywhere, even
    // between the two digits of a byte, so "0a f f" gives {0x0A, 0xFF}.
    if (FDataType == jdtNull || FDataType == jdtUnknown) return {};
    if (FDataType != jdtString) RaiseConvert(u"Bytes");
    TBytes out;
    int high = -1;
    for (char16_t c : FValue.AsString) {
        if (IsQBlank(c)) continue;
        const int v = HexDigitValue(c);
        if (v < 0) RaiseConvert(u"Bytes");
        if (high < 0) {
            high = v;
        } else {
            // The first digit becomes the high nibble: '4' then '1' gives 0x41.
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // An odd count of hex digits leaves a high nibble unpaired, and that throws.
    if (high >= 0) RaiseConvert(u"Bytes");
    return out;
}

void TQJson::SetAsHexBytes(const TBytes& AValue) {
    String text;
    text.reserve(AValue.size() * 2);
    for (std::uint8_t b : AValue)
        text += IntToHex(b, 2);
    SetAsString(text);
}

TBytes TQJson::GetAsBase64Bytes() const {
    if (FDataType == jdtNull || FDataType == jdtUnknown) return {};
    if (FDataType != jdtString) RaiseConvert(u"Bytes");
    String text;
    // Blanks are removed before decoding, so wrapped Base64 text is accepted.
    for (char16_t c : FValue.AsString)
        if (!IsQBlank(c)) text += c;
    TBytes out;
    // Text that fails to decode throws in the same way as a wrong type.
    if (!Base64Decode(text, out)) RaiseConvert(u"Bytes");
    return out;
}

void TQJson::SetAsBase64Bytes(const TBytes& AValue) {
    SetAsString(Base64Encode(AValue));
}
