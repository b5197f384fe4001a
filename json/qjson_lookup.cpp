// Finding children: by name, by position, by path, by pattern and by value.
// Lookups never raise for a missing child; they give nil, -1 or the default.
#include "qjson.h"

#include "RtlException.h"
#include "qjson_number.h"
#include "qjson_path.h"

#include <regex>

// Returns the position of the first child whose name matches AName under this node's FIgnoreCase
// rule, or -1 when nothing matches or this node has no children. An empty AName uses hash 0
// instead of calling HashName, so an empty-named child is found only when its cached hash is 0
// too.
int TQJson::IndexOf(const String& AName) const {
    if (!IsContainer()) return -1;
    // Lengths first, cached hashes second: full comparisons only for likely matches.
    const std::uint32_t hash = AName.empty() ? 0 : HashName(AName, FIgnoreCase);
    const TQJsonChildList& items = Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TQJson* child = items[i];
        // Names of different unit lengths never match, even when case is ignored, because this
        // check runs before any comparison.
        if (child->FName.size() != AName.size()) continue;
        // With duplicate names the earliest child wins, because the loop returns at its first
        // match.
        if (child->GetNameHash() == hash && CompareNames(child->FName, AName, FIgnoreCase) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// "[n]" with blanks allowed inside the brackets; false for anything else.
bool ReadIndexForm(const String& AName, std::int64_t& AIndex) {
    // The caller has already checked that AName is non-empty and starts with '[', so reading
    // begins after the bracket.
    const char16_t* p = AName.data() + 1;
    const char16_t* const end = AName.data() + AName.size();
    while (p < end && IsQBlank(*p))
        ++p;
    // ReadInteger also takes a sign and the forms "$1F" and "0x1F", so "[0x1]" reads 1. A negative
    // index passes here and is rejected by the caller.
    if (ReadInteger(p, end, AIndex) == 0) return false;
    while (p < end && IsQBlank(*p))
        ++p;
    // The closing bracket must be the very last unit, so both "[2]x" and "[2" give false.
    return p + 1 == end && *p == u']';
}

} // namespace

TQJson* TQJson::ItemByName(const String& AName) {
    if (!AName.empty() && AName[0] == u'[' && IsContainer()) {
        // The index form, for objects too: a member literally named "[0]" is
        // not found by name.
        std::int64_t index;
        // A malformed form, a negative index or an index past the end gives nil with no name
        // lookup as a fallback. For example, "[3]" on a node with three children gives nil.
        if (ReadIndexForm(AName, index) && index >= 0 && index < GetCount())
            return Items()[static_cast<std::size_t>(index)];
        return nullptr;
    }
    // Plain names are looked up only in objects, so an array's children are never found by name.
    if (!IsObject()) return nullptr;
    const int i = IndexOf(AName);
    return i < 0 ? nullptr : Items()[static_cast<std::size_t>(i)];
}

// Appends every child whose name matches to AList without clearing it, and returns only the number
// added by this call. With ANest, each child is added before its own descendants.
int TQJson::ItemByName(const String& AName, TQJsonItemList& AList, bool ANest) {
    int count = 0;
    for (TQJson* child : *this) {
        // This overload compares every name directly and knows no "[n]" form, so a child literally
        // named "[0]" is found here.
        if (CompareNames(child->FName, AName, FIgnoreCase) == 0) {
            AList.push_back(child);
            ++count;
        }
        if (ANest) count += child->ItemByName(AName, AList, true);
    }
    return count;
}

TQJson* TQJson::ItemByPath(const String& APath) {
    TQJson* node = this;
    // Each step moves to its named child and then through each of its indexes in turn. A step with
    // no name applies its indexes to the current node.
    for (const TQJsonPathStep& step : SplitJsonPath(APath)) {
        if (!step.Valid) return nullptr;
        // name[i][j]: the named child, then positions inside nested containers.
        if (!step.Name.empty()) node = node->ItemByName(step.Name);
        for (const String& index : step.Indexes) {
            // The index text is wrapped as "[i]" and goes back through ItemByName's index form, so
            // it accepts the same blanks and hexadecimal forms.
            String form(1, u'[');
            form.append(index).push_back(u']');
            // Once node is nil the remaining indexes are skipped, and the check after the loop
            // returns nil.
            if (node) node = node->ItemByName(form);
        }
        if (!node) return nullptr;
    }
    return node;
}

int TQJson::ItemByRegex(const String& ARegex, TQJsonItemList& AList, bool ANest, bool AtName) {
    // std::wregex works on whole characters: wchar_t holds a code point here.
    auto wide = [](StringView s) {
        std::wstring out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            char32_t c = s[i];
            if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]))
                c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            out.push_back(static_cast<wchar_t>(c));
        }
        return out;
    };
    std::wregex re;
    try {
        re.assign(wide(ARegex));
    } catch (const std::regex_error& e) {
        // A bad pattern raises an exception rather than returning 0, unlike a lookup that finds
        // nothing.
        throw EArgumentException(u"Invalid regular expression \"" + ARegex + u"\": " +
                                 AsciiToString(e.what()));
    }
    int count = 0;
    std::function<void(TQJson*)> visit = [&](TQJson* node) {
        for (TQJson* child : *node) {
            // regex_search matches anywhere in the text, so a whole-text match needs "^" and "$".
            // Containers never match by value, and leaves are matched by their GetAsString text.
            const bool hit =
                AtName ? std::regex_search(wide(child->FName), re)
                       : !child->IsContainer() && std::regex_search(wide(child->GetAsString()), re);
            if (hit) {
                AList.push_back(child);
                ++count;
            }
            if (ANest) visit(child);
        }
    };
    visit(this);
    return count;
}

// --- values by name and by path ---------------------------------------------------------

String TQJson::ValueByName(const String& AName, const String& ADefVal) {
    // The default is used only when no child is found. A child that exists always goes through its
    // own conversion, whatever its type.
    const TQJson* item = ItemByName(AName);
    return item ? item->GetAsString() : ADefVal;
}

bool TQJson::BoolByName(const String& AName, bool ADefVal) {
    const TQJson* item = ItemByName(AName);
    return item ? item->GetAsBoolean() : ADefVal;
}

std::int64_t TQJson::IntByName(const String& AName, std::int64_t ADefVal) {
    const TQJson* item = ItemByName(AName);
    return item ? item->GetAsInt64() : ADefVal;
}

long double TQJson::FloatByName(const String& AName, long double ADefVal) {
    const TQJson* item = ItemByName(AName);
    return item ? item->GetAsFloat() : ADefVal;
}

TDateTime TQJson::DateTimeByName(const String& AName, TDateTime ADefVal) {
    const TQJson* item = ItemByName(AName);
    return item ? item->GetAsDateTime() : ADefVal;
}

String TQJson::ValueByPath(const String& APath, const String& ADefVal) {
    const TQJson* item = ItemByPath(APath);
    return item ? item->GetAsString() : ADefVal;
}

bool TQJson::BoolByPath(const String& APath, bool ADefVal) {
    const TQJson* item = ItemByPath(APath);
    return item ? item->GetAsBoolean() : ADefVal;
}

std::int64_t TQJson::IntByPath(const String& APath, std::int64_t ADefVal) {
    const TQJson* item = ItemByPath(APath);
    return item ? item->GetAsInt64() : ADefVal;
}

long double TQJson::FloatByPath(const String& APath, long double ADefVal) {
    const TQJson* item = ItemByPath(APath);
    return item ? item->GetAsFloat() : ADefVal;
}

TDateTime TQJson::DateTimeByPath(const String& APath, TDateTime ADefVal) {
    const TQJson* item = ItemByPath(APath);
    return item ? item->GetAsDateTime() : ADefVal;
}

TBytes TQJson::BytesByPath(const String& APath, const TBytes& ADefVal) {
    const TQJson* item = ItemByPath(APath);
    return item ? item->GetAsBytes() : ADefVal;
}

bool TQJson::HasChild(const String& APath, TQJson*& AChild) {
    // AChild is always overwritten and holds nil when the path finds nothing.
    AChild = ItemByPath(APath);
    return AChild != nullptr;
}

// --- searching ---------------------------------------------------------------------------

int TQJson::IndexOfValue(const String& AValue, bool AStrict) const {
    int i = 0;
    for (const TQJson* child : *this) {
        // Strictly, only texts match a text: the string "1", not the number 1.
        if ((!AStrict || child->IsString()) && child->GetValue() == AValue) return i;
        ++i;
    }
    return -1;
}

bool TQJson::ContainsName(const String& AName, bool ANest) {
    // IndexOf looks in arrays as well as objects, but it has no "[n]" form.
    if (IndexOf(AName) != -1) return true;
    if (ANest)
        for (TQJson* child : *this)
            if (child->ContainsName(AName, true)) return true;
    return false;
}

bool TQJson::ContainsValue(const String& AValue, bool ANest, bool AStrict) const {
    // This level is checked in full before any child is searched, and AStrict is passed down
    // unchanged.
    if (IndexOfValue(AValue, AStrict) != -1) return true;
    if (ANest)
        for (const TQJson* child : *this)
            if (child->ContainsValue(AValue, true, AStrict)) return true;
    return false;
}

// Searches in pre-order and returns the first node the filter accepts. This node itself is never
// tested.
TQJson* TQJson::FindIf(const TQJsonFilter& AFilter, bool ANest) const {
    for (TQJson* child : *this) {
        if (AFilter(child)) return child;
        if (ANest)
            if (TQJson* found = child->FindIf(AFilter, true)) return found;
    }
    return nullptr;
}

void TQJson::ForEach(const std::function<bool(TQJson*)>& AProc, bool ANest) const {
    // Pre-order, stopping everywhere once the procedure says so.
    std::function<bool(const TQJson*)> walk = [&](const TQJson* node) {
        for (TQJson* child : *node) {
            if (!AProc(child)) return false;
            if (ANest && !walk(child)) return false;
        }
        return true;
    };
    // The walk's result is discarded, so a caller cannot tell whether AProc stopped it early.
    walk(this);
}
