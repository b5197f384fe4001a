/*
 * Implements a list of text lines, each with an optional untyped object pointer, in two layers.
 * TStrings builds name=value access, whole-text and delimited-text conversion, loading and saving
 * with an encoding, and copying out of virtual primitives such as Get, GetCount, Insert, Delete,
 * GetObject and PutObject, which a derived list supplies. TStringList supplies these over a vector
 * of items. It adds a sorted mode with binary search and a duplicates rule, and reports changes
 * through OnChanging and OnChange. BeginUpdate and EndUpdate nest: while a bracket is open the
 * per-change events stay silent, and only the outermost bracket reports.
 */
#include "RtlStrings.h"

#include "RtlConvert.h"
#include "RtlException.h"
#include "RtlFileStream.h"

#include <algorithm>
#include <typeinfo>

namespace {

constexpr StringView kLineBreak = u"\r\n";

// The text of a line before / after the first separator; both are empty for
// a line without one.
String NamePart(StringView line, char16_t separator) {
    // Only the first separator splits: "a=b=c" with '=' has the name "a" and the value "b=c".
    const std::size_t p = line.find(separator);
    return p == StringView::npos ? String() : String(line.substr(0, p));
}

String ValuePart(StringView line, char16_t separator) {
    const std::size_t p = line.find(separator);
    return p == StringView::npos ? String() : String(line.substr(p + 1));
}

String Quoted(StringView text, char16_t quote) {
    // Each quote inside the text is doubled: a"b becomes "a""b" with the outer quotes added.
    String out(1, quote);
    for (const char16_t c : text) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

} // namespace

// --- TStrings --------------------------------------------------------------

TStrings::TStrings() : FDefaultEncoding(TEncoding::Default()) {}

TStrings::~TStrings() = default;

void TStrings::IndexError(int index) const {
    throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

void TStrings::Put(int index, StringView text) {
    // Deletes and reinserts at the same index, carrying the object over; TStringList replaces this
    // with a direct assignment.
    Updating([&] {
        void* object = GetObject(index);
        Delete(index);
        InsertObject(index, text, object);
    });
}

void* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::PutObject(int, void*) {}

int TStrings::Add(StringView text) {
    const int index = GetCount();
    Insert(index, text);
    return index;
}

int TStrings::AddObject(StringView text, void* object) {
    const int index = Add(text);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, StringView text, void* object) {
    Insert(index, text);
    PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2) {
    // Built from Put and PutObject, so it works for any list that has them; the first line's text
    // and object are saved before they are overwritten.
    Updating([&] {
        const String text = Get(index1);
        void* object = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, text);
        PutObject(index2, object);
    });
}

void TStrings::Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    // newIndex counts in the list after the removal. Move(0, 2) on a, b, c deletes a to leave b,
    // c, then inserts at 2, giving b, c, a.
    Updating([&] {
        const String text = Get(currentIndex);
        void* object = GetObject(currentIndex);
        Delete(currentIndex);
        InsertObject(newIndex, text, object);
    });
}

void TStrings::AddStrings(const TStrings& strings) {
    Updating([&] {
        // Read the count first: adding a list to itself copies it once.
        const int count = strings.GetCount();
        for (int i = 0; i < count; ++i)
            AddObject(strings.Get(i), strings.GetObject(i));
    });
}

int TStrings::IndexOf(StringView text) const {
    // Compares through the virtual CompareStrings, which ignores case here and follows the list's
    // own rule in TStringList.
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (CompareStrings(Get(i), text) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(const void* object) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

bool TStrings::Equals(const TStrings& other) const {
    // Compares the text case-sensitively and ignores the objects.
    const int count = GetCount();
    if (count != other.GetCount()) return false;
    for (int i = 0; i < count; ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

int TStrings::CompareStrings(StringView a, StringView b) const {
    return CompareText(a, b);
}

// --- names and values ------------------------------------------------------

String TStrings::GetName(int index) const {
    return NamePart(Get(index), FNameValueSeparator);
}

String TStrings::GetValueFromIndex(int index) const {
    return ValuePart(Get(index), FNameValueSeparator);
}

void TStrings::SetValueFromIndex(int index, StringView value) {
    // An empty value deletes the line. A negative index appends a blank line first; that line has
    // no separator, so its name is empty and it becomes "=value".
    if (!value.empty()) {
        if (index < 0) index = Add(u"");
        Put(index, GetName(index) + FNameValueSeparator + String(value));
    } else if (index >= 0) {
        Delete(index);
    }
}

int TStrings::IndexOfName(StringView name) const {
    // Lines without the separator never match, not even for an empty name. Names are compared with
    // the list's CompareStrings.
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const String line = Get(i);
        const std::size_t p = line.find(FNameValueSeparator);
        if (p != String::npos && CompareStrings(StringView(line).substr(0, p), name) == 0) return i;
    }
    return -1;
}

String TStrings::GetValue(StringView name) const {
    const int index = IndexOfName(name);
    return index < 0 ? String() : GetValueFromIndex(index);
}

void TStrings::SetValue(StringView name, StringView value) {
    // An empty value removes the name's line rather than storing "name=". A missing name with a
    // non-empty value is appended.
    const int index = IndexOfName(name);
    const String line = String(name) + FNameValueSeparator + String(value);
    if (!value.empty()) {
        if (index < 0)
            Add(line);
        else
            Put(index, line);
    } else if (index >= 0) {
        Delete(index);
    }
}

// --- text ------------------------------------------------------------------

String TStrings::GetText() const {
    // Every line, the last one included, is followed by CR LF; an empty list gives empty text.
    String out;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        out += Get(i);
        out += kLineBreak;
    }
    return out;
}

void TStrings::SetText(StringView text) {
    // A line ends at CR LF, at a lone CR or at a lone LF, and a final break adds no empty line. So
    // a, CR LF, CR LF, b gives "a", "" and "b", and a, LF gives only "a".
    Updating([&] {
        Clear();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = start;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            Add(text.substr(start, end - start));
            if (end < text.size() && text[end] == u'\r') {
                ++end;
                if (end < text.size() && text[end] == u'\n') ++end;
            } else if (end < text.size()) {
                ++end;
            }
            start = end;
        }
    });
}

String TStrings::DelimitedText(char16_t delimiter, char16_t quote) const {
    const int count = GetCount();
    // A single empty line is written as two quote characters, so that it reads back as one empty
    // item rather than as no items.
    if (count == 1 && Get(0).empty()) return String(2, quote);
    String out;
    for (int i = 0; i < count; ++i) {
        const String line = Get(i);
        // Outside strict mode, any character up to the blank also forces quotes, because the
        // reader would split the item there.
        const bool needsQuotes = std::any_of(line.begin(), line.end(), [&](char16_t c) {
            return c == quote || c == delimiter || (!FStrictDelimiter && c <= u' ');
        });
        if (i > 0) out += delimiter;
        out += needsQuotes ? Quoted(line, quote) : line;
    }
    return out;
}

// Example, not strict, with ',' and '"': a, "b""c" , gives a, b"c and a final empty item. Outside
// strict mode blanks also end an unquoted item, so "a b" gives two items. In strict mode only the
// delimiter splits, and blanks stay inside items.
void TStrings::SetDelimitedText(StringView text, char16_t delimiter, char16_t quote) {
    const bool strict = FStrictDelimiter;
    // Outside strict mode every character up to the blank separates items.
    // NUL counts as one too, so that every character moves the scan on.
    auto isBlank = [](char16_t c) { return c <= u' '; };
    Updating([&] {
        Clear();
        std::size_t p = 0;
        const std::size_t n = text.size();
        if (!strict)
            while (p < n && isBlank(text[p]))
                ++p;
        while (p < n) {
            String item;
            if (text[p] == quote) {
                // Quoted item: up to the closing quote, a doubled quote standing for one.
                ++p;
                while (p < n) {
                    if (text[p] == quote) {
                        if (p + 1 < n && text[p + 1] == quote) {
                            item += quote;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    // An unclosed quote makes the rest of the text the item.
                    item += text[p++];
                }
            } else {
                // A delimiter right at this point yields an empty item.
                const std::size_t start = p;
                while (p < n && text[p] != delimiter && (strict || !isBlank(text[p])))
                    ++p;
                item.assign(text.substr(start, p - start));
            }
            Add(item);
            if (!strict)
                while (p < n && isBlank(text[p]))
                    ++p;
            if (p < n && text[p] == delimiter) {
                ++p;
                if (p == n) Add(u""); // a trailing delimiter ends with an empty item
                if (!strict)
                    while (p < n && isBlank(text[p]))
                        ++p;
            }
        }
    });
}

String TStrings::GetDelimitedText() const {
    return DelimitedText(FDelimiter, FQuoteChar);
}

void TStrings::SetDelimitedText(StringView text) {
    SetDelimitedText(text, FDelimiter, FQuoteChar);
}

String TStrings::GetCommaText() const {
    return DelimitedText(u',', u'"');
}

void TStrings::SetCommaText(StringView text) {
    SetDelimitedText(text, u',', u'"');
}

// --- updates ---------------------------------------------------------------

void TStrings::BeginUpdate() {
    // Only the outermost BeginUpdate calls SetUpdateState.
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never drops below 0.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

// --- files and streams -----------------------------------------------------

void TStrings::Keep(TEncoding*& slot, std::unique_ptr<TEncoding>& owned, TEncoding* encoding) {
    // Standard encodings are shared by pointer. Any other encoding is cloned, and the clone is
    // owned by this list, so the caller keeps its own. Passing the slot's current pointer changes
    // nothing.
    if (encoding == slot) return;
    if (!encoding || TEncoding::IsStandardEncoding(encoding)) {
        slot = encoding;
        owned.reset();
    } else {
        // Clone before releasing the old copy: `encoding` may be that copy.
        std::unique_ptr<TEncoding> copy = encoding->Clone();
        slot = copy.get();
        owned = std::move(copy);
    }
}

void TStrings::SetDefaultEncoding(TEncoding* encoding) {
    // A null argument restores TEncoding::Default().
    Keep(FDefaultEncoding, FOwnedDefaultEncoding, encoding ? encoding : TEncoding::Default());
}

void TStrings::LoadFromFile(StringView fileName, TEncoding* encoding) {
    LoadFromBytes(LoadFileBytes(fileName), encoding);
}

void TStrings::LoadFromStream(TStream& stream, TEncoding* encoding) {
    LoadFromBytes(stream.ReadAll(), encoding);
}

void TStrings::LoadFromBytes(const TBytes& bytes, TEncoding* encoding) {
    TEncoding* used = encoding;
    // GetBufferEncoding returns the length of the preamble it recognised, and decoding starts
    // after it. With no encoding given and no preamble found, the list's default encoding is used.
    const std::size_t preamble = TEncoding::GetBufferEncoding(bytes.data(), bytes.size(), used);
    if (!encoding && preamble == 0) used = FDefaultEncoding;
    const std::uint8_t* data = bytes.data() + preamble;
    const std::size_t size = bytes.size() - preamble;
    // Where line breaks can be found in the bytes, each line is decoded on its
    // own: the whole text never exists beside the lines made from it.
    const std::size_t unit = used == TEncoding::Unicode() || used == TEncoding::BigEndianUnicode()
                                 ? 2
                             : dynamic_cast<const TUTF8Encoding*>(used) ? 1
                                                                        : 0;
    const bool bigEndian = used == TEncoding::BigEndianUnicode();
    // at reads the code unit at byte offset i: the byte itself for UTF-8, or two bytes in the
    // encoding's byte order for UTF-16. unit is 2 for UTF-16, 1 for UTF-8 and 0 for any other
    // encoding, which is decoded whole instead.
    const auto at = [&](std::size_t i) -> char16_t {
        if (unit == 1) return data[i];
        return bigEndian ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                         : static_cast<char16_t>(data[i] | data[i + 1] << 8);
    };
    Updating([&] {
        // The encoding actually used is remembered, so that SaveToStream writes the text back in
        // it.
        Keep(FEncoding, FOwnedEncoding, used);
        if (unit == 0) {
            SetText(used->GetString(data, size));
            return;
        }
        // The same splitting as SetText, at CR LF, LF or CR.
        Clear();
        std::size_t start = 0;
        while (start < size) {
            std::size_t end = start;
            // The scan steps one unit at a time, so UTF-16 is tested only at even offsets. In
            // UTF-8 a CR or LF byte never occurs inside a multi-byte sequence.
            while (end + unit <= size && at(end) != u'\r' && at(end) != u'\n')
                end += unit;
            // When fewer than unit bytes remain, the line takes them all. For 5 bytes of UTF-16
            // without breaks, offsets 0 and 2 are scanned, the scan stops at 4, and the line takes
            // all 5 bytes.
            if (end + unit > size) end = size; // the rest, with an odd trailing byte
            Add(used->GetString(data + start, end - start));
            if (end < size) {
                const bool cr = at(end) == u'\r';
                end += unit;
                // A CR followed by LF is one break, and a lone CR or LF is one break too.
                if (cr && end + unit <= size && at(end) == u'\n') end += unit;
            }
            start = end;
        }
    });
}

void TStrings::SaveToFile(StringView fileName, TEncoding* encoding) {
    // The new content replaces the file only at Commit, after all the text has been written; an
    // exception before that point skips the Commit.
    TAtomicFileWriter writer(fileName);
    SaveToStream(writer, encoding);
    writer.Commit();
}

void TStrings::SaveToStream(TStream& stream, TEncoding* encoding) const {
    // The encoding is the argument if given, else the one the last load used, else the default.
    const TEncoding* used = encoding ? encoding : FEncoding ? FEncoding : FDefaultEncoding;
    // With FWriteBOM set, the encoding's preamble is written first; it may be empty.
    if (FWriteBOM) stream.WriteBytes(used->GetPreamble());
    stream.WriteBytes(used->GetBytes(GetText()));
}

void TStrings::Assign(const TPersistent* source) {
    const auto* strings = dynamic_cast<const TStrings*>(source);
    // A source that is not a string list is handed to TPersistent::Assign.
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    if (strings == this) return;
    Updating([&] {
        Clear();
        // The settings and encodings are copied before the lines, so AssignLines runs with the
        // source's rules in place.
        FNameValueSeparator = strings->FNameValueSeparator;
        FDelimiter = strings->FDelimiter;
        FQuoteChar = strings->FQuoteChar;
        FStrictDelimiter = strings->FStrictDelimiter;
        FWriteBOM = strings->FWriteBOM;
        Keep(FEncoding, FOwnedEncoding, strings->FEncoding);
        Keep(FDefaultEncoding, FOwnedDefaultEncoding, strings->FDefaultEncoding);
        AssignLines(*strings);
    });
}

// --- TStringList -----------------------------------------------------------

TStringList::TStringList() = default;

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) IndexError(index);
}

void TStringList::CheckUnsorted() const {
    if (FSorted) throw EListError(u"Operation not allowed on sorted list");
}

void TStringList::Changing() {
    // Fires only outside an update; inside one, SetUpdateState reports once at each edge of the
    // bracket instead.
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    // The bracket's own events fire directly: Changing and Changed stay
    // silent while an update is open.
    if (updating) {
        if (OnChanging) OnChanging(this);
    } else {
        if (OnChange) OnChange(this);
    }
}

int TStringList::CompareStrings(StringView a, StringView b) const {
    return FCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

String TStringList::Get(int index) const {
    // An index outside 0..Count-1 raises EListError through IndexError.
    CheckIndex(index);
    return FList[static_cast<std::size_t>(index)].FString;
}

void TStringList::Put(int index, StringView text) {
    // Refused on a sorted list, where only AddObject chooses positions.
    CheckUnsorted();
    CheckIndex(index);
    Changing();
    FList[static_cast<std::size_t>(index)].FString.assign(text);
    Changed();
}

void* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FList[static_cast<std::size_t>(index)].FObject;
}

void TStringList::PutObject(int index, void* object) {
    CheckIndex(index);
    Changing();
    FList[static_cast<std::size_t>(index)].FObject = object;
    Changed();
}

int TStringList::Add(StringView text) {
    return AddObject(text, nullptr);
}

int TStringList::AddObject(StringView text, void* object) {
    // index starts at the end, so an unsorted list appends. A sorted list takes the position Find
    // returns, which is the lower bound of equal lines. If an equal line is already present,
    // dupIgnore returns its index without adding, dupError raises, and dupAccept inserts before
    // it.
    int index = GetCount();
    if (FSorted && Find(text, index)) {
        switch (FDuplicates) {
        case dupIgnore:
            return index;
        case dupError:
            throw EListError(u"String list does not allow duplicates");
        case dupAccept:
            break;
        }
    }
    // Calls InsertItem, because InsertObject refuses sorted lists.
    InsertItem(index, text, object);
    return index;
}

void TStringList::Insert(int index, StringView text) {
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, StringView text, void* object) {
    CheckUnsorted();
    // index may equal Count, which appends.
    if (index < 0 || index > GetCount()) IndexError(index);
    InsertItem(index, text, object);
}

void TStringList::InsertItem(int index, StringView text, void* object) {
    Changing();
    FList.insert(FList.begin() + index, TStringItem{String(text), object});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    FList.erase(FList.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events.
    if (FList.empty()) return;
    Changing();
    FList.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckUnsorted();
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FList[static_cast<std::size_t>(index1)], FList[static_cast<std::size_t>(index2)]);
    Changed();
}

bool TStringList::Find(StringView text, int& index) const {
    // Unsorted, this is a linear search that sets index to Count when the text is absent. Sorted,
    // it is a binary search with the list's comparison: looking for c in b, d gives index 1 and
    // false, the place to insert it.
    if (!FSorted) {
        index = TStringList::IndexOf(text);
        if (index >= 0) return true;
        index = GetCount();
        return false;
    }
    const auto it = std::lower_bound(
        FList.begin(), FList.end(), text,
        [&](const TStringItem& item, StringView t) { return CompareStrings(item.FString, t) < 0; });
    index = static_cast<int>(it - FList.begin());
    return it != FList.end() && CompareStrings(it->FString, text) == 0;
}

int TStringList::IndexOf(StringView text) const {
    // The binary search lands on the first of several equal lines.
    if (FSorted) {
        int index;
        return Find(text, index) ? index : -1;
    }
    // The lines compared where they are, not copied out one by one through Get.
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (CompareStrings(FList[i].FString, text) == 0) return static_cast<int>(i);
    return -1;
}

void TStringList::Sort() {
    CustomSort([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.FList[static_cast<std::size_t>(a)].FString,
                                   list.FList[static_cast<std::size_t>(b)].FString);
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    // compare gets two indexes into the list as it stood and returns <0, 0 or >0. std::stable_sort
    // keeps equal lines in their previous order. A list of fewer than two lines fires no events.
    if (FList.size() < 2) return;
    Changing();
    // Sort positions, then rebuild, so the comparison always sees the list
    // as it was (it takes indexes, not items).
    std::vector<int> order(FList.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TStringItem> sorted;
    sorted.reserve(FList.size());
    // Items are moved, not copied, from the old vector into the new order.
    for (const int i : order)
        sorted.push_back(std::move(FList[static_cast<std::size_t>(i)]));
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    // The list is sorted before the flag is set; turning sorting off leaves the order as it
    // stands.
    if (FSorted == sorted) return;
    if (sorted) Sort();
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (FCaseSensitive == caseSensitive) return;
    FCaseSensitive = caseSensitive;
    // The order can change with the rule: case-blind, the order is a, B, but case-sensitively B
    // (0x42) comes before a (0x61).
    if (FSorted) Sort();
}

void TStringList::AssignLines(const TStrings& source) {
    // From another string list into an empty unsorted one: the items are
    // copied whole rather than read out and added one by one. Only between
    // plain string lists: a derived list may read or add lines its own way.
    const auto* list = dynamic_cast<const TStringList*>(&source);
    // The fast path needs both lists to be exactly TStringList and this one to be empty and
    // unsorted. Only the object pointers are copied, not what they point to.
    if (!list || typeid(*list) != typeid(TStringList) || typeid(*this) != typeid(TStringList) ||
        FSorted || !FList.empty()) {
        TStrings::AssignLines(source);
        return;
    }
    Changing();
    FList = list->FList;
    Changed();
}

void TStringList::Assign(const TPersistent* source) {
    const auto* list = dynamic_cast<const TStringList*>(source);
    if (!list || list == this) {
        TStrings::Assign(source);
        return;
    }
    // Copy the lines as they stand, then take over the ordering rules, so the
    // copy is exact whatever this list's rules were.
    FSorted = false;
    TStrings::Assign(source);
    FCaseSensitive = list->FCaseSensitive;
    FDuplicates = list->FDuplicates;
    FSorted = list->FSorted;
}
