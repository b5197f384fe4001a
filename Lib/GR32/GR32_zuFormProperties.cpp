// A bitmap inside a form stream: its published properties by name and its
// pixels as the binary "Data" value. Enumerations are stored by their
// identifiers; values that are not the defaults are the only ones written.
#include "GR32_zu.h"

#include "GR32_Resamplers_zu.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Each table pairs an enumeration value with the identifier that stands for it in the stream.
template <class E, std::size_t N> using TNames = std::array<std::pair<E, const char16_t*>, N>;

constexpr TNames<TDrawMode, 4> kDrawModes{{{dmOpaque, u"dmOpaque"},
                                           {dmBlend, u"dmBlend"},
                                           {dmCustom, u"dmCustom"},
                                           {dmTransparent, u"dmTransparent"}}};
constexpr TNames<TCombineMode, 2> kCombineModes{{{cmBlend, u"cmBlend"}, {cmMerge, u"cmMerge"}}};
constexpr TNames<TWrapMode, 3> kWrapModes{
    {{wmClamp, u"wmClamp"}, {wmRepeat, u"wmRepeat"}, {wmMirror, u"wmMirror"}}};

// Returns an empty String for a value missing from the table.
template <class E, std::size_t N> String NameOf(const TNames<E, N>& names, E value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return String();
}

// Matches the stream identifier with SameText and throws EReadError when no entry matches, so an
// unknown identifier never silently becomes a default.
template <class E, std::size_t N> E ValueOf(const TNames<E, N>& names, const TFormValue& value) {
    const String ident = value.AsIdent();
    for (const auto& [v, name] : names)
        if (SameText(ident, name)) return v;
    throw EReadError(u"Invalid property value");
}

// Two bitmaps count as equal when their sizes match and either both are empty or all
// Width*Height*4 bytes of their pixels are the same.
bool SamePixels(const TCustomBitmap32& a, const TCustomBitmap32& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    if (a.Empty() || b.Empty()) return a.Empty() == b.Empty();
    const std::size_t bytes = std::size_t(a.Width()) * std::size_t(a.Height()) * 4;
    return std::memcmp(a.Bits(), b.Bits(), bytes) == 0;
}

} // namespace

// The block's size is passed to LoadDataBlock as a signed 64-bit byte count.
void TCustomBitmap32::ReadData(TReader& Reader) {
    const TBytes block = Reader.ReadBinary();
    LoadDataBlock(block.data(), static_cast<std::int64_t>(block.size()));
}

void TCustomBitmap32::WriteData(TWriter& Writer) const {
    Writer.WriteBinary(SaveDataBlock());
}

// Each property is written only when it differs from a fixed default; Ancestor is used only for
// the pixels, which are skipped when they equal the ancestor's.
void TCustomBitmap32::StoreFormProperties(TFormProperties& Properties,
                                          const TCustomBitmap32* Ancestor) const {
    auto add = [&](const char16_t* name, TFormValue value) {
        Properties.push_back({name, std::move(value)});
    };
    if (FDrawMode != dmOpaque) add(u"DrawMode", TFormValue::Ident(NameOf(kDrawModes, FDrawMode)));
    if (FCombineMode != cmBlend)
        add(u"CombineMode", TFormValue::Ident(NameOf(kCombineModes, FCombineMode)));
    if (FWrapMode != wmClamp) add(u"WrapMode", TFormValue::Ident(NameOf(kWrapModes, FWrapMode)));
    if (FMasterAlpha != 255) add(u"MasterAlpha", TFormValue::Integer(FMasterAlpha));
    // OuterColor is stored as a signed 32-bit integer and cast back to TColor32 on load, so its
    // bits survive the round trip.
    if (FOuterColor != 0)
        add(u"OuterColor", TFormValue::Integer(static_cast<std::int32_t>(FOuterColor)));
    if (ResamplerClassName() != u"TNearestResampler")
        add(u"ResamplerClassName", TFormValue::Text(ResamplerClassName()));
    // An empty bitmap writes no Data, so loading the stream leaves the target's pixels as they
    // were.
    if (!Empty() && !(Ancestor && SamePixels(*this, *Ancestor)))
        add(u"Data", TFormValue::Binary(SaveDataBlock()));
}

// Applies the properties in list order inside one update, matching names with SameText;
// unrecognised names are skipped.
void TCustomBitmap32::LoadFormProperties(const TFormProperties& Properties) {
    BeginUpdate();
    try {
        for (const TFormProperty& p : Properties) {
            const TFormValue& v = p.Value;
            if (SameText(p.Name, u"Data")) {
                const TBytes& block = v.AsBinary();
                LoadDataBlock(block.data(), static_cast<std::int64_t>(block.size()));
            } else if (SameText(p.Name, u"DrawMode")) {
                SetDrawMode(ValueOf(kDrawModes, v));
            } else if (SameText(p.Name, u"CombineMode")) {
                SetCombineMode(ValueOf(kCombineModes, v));
            } else if (SameText(p.Name, u"WrapMode")) {
                SetWrapMode(ValueOf(kWrapModes, v));
            } else if (SameText(p.Name, u"MasterAlpha")) {
                // Any 32-bit value is a valid master alpha; the blending
                // treats values above 255 as 255.
                SetMasterAlpha(static_cast<std::uint32_t>(v.AsInteger()));
            } else if (SameText(p.Name, u"OuterColor")) {
                SetOuterColor(static_cast<TColor32>(v.AsInteger()));
            } else if (SameText(p.Name, u"ResamplerClassName")) {
                SetResamplerClassName(v.AsString());
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}
