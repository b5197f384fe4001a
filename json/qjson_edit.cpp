// Adding, inserting, removing, moving and copying children.
#include "qjson.h"

#include "RtlConvert.h"
#include "RtlFormat.h"
#include "qjson_path.h"

#include <cmath>
#include <memory>

// Returns the child list, and throws QException naming the node when it holds a scalar.
TQJsonChildList& TQJson::ArrayNeeded() {
    if (!IsContainer()) throw QException(Format(u"%s 的类型不是数组或对象。", {FName.ToString()}));
    return Items();
}

// Throws when ANode is this node or one of its ancestors. InsertChild and Replace call this before
// unlinking anything, so a refused move leaves both trees unchanged.
void TQJson::CheckNotAncestor(const TQJson* ANode) const {
    // Only a container with children can hold this node somewhere below it.
    if (ANode == this || (ANode->IsContainer() && !ANode->Items().empty() && IsChildOf(ANode)))
        throw EInvalidOperation(
            u"A JSON node cannot become a child of itself or of one of its descendants");
}

void TQJson::InsertChild(int AIndex, TQJson* ANode) {
    CheckNotAncestor(ANode);
    // The node leaves its old parent before it joins this one.
    if (ANode->FParent) ANode->FParent->UnlinkChild(ANode);
    if (!IsContainer()) SetDataType(jdtObject); // a scalar receiver drops its value
    TQJsonChildList& items = ArrayNeeded();
    // Out-of-range indexes are clamped: -1 inserts at the front, and 10 in a list of 3 appends at
    // position 3.
    const std::size_t at =
        AIndex < 0 ? 0 : std::min(static_cast<std::size_t>(AIndex), items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), ANode);
    ANode->FParent = this;
    // A child takes the parent's case rule; its cached name hash is cleared because it was
    // computed under the other rule.
    if (ANode->FIgnoreCase != FIgnoreCase) {
        ANode->FIgnoreCase = FIgnoreCase;
        ANode->FNameHash = 0;
    }
}

int TQJson::Add(TQJson* ANode) {
    // A node that is already a child stays where it is, and its present index is returned.
    if (ANode->FParent == this) return ANode->GetItemIndex();
    InsertChild(GetCount(), ANode);
    return GetCount() - 1;
}

TQJson* TQJson::Add() {
    std::unique_ptr<TQJson> child(NewChildNode());
    if (!child->FParent && IsContainer() && !child->IsContainer()) {
        // The parser's path: a fresh node under a container needs none of the
        // checks. Most containers are small; one allocation serves up to four.
        TQJsonChildList& items = Items();
        if (items.capacity() == 0) items.reserve(4);
        items.push_back(child.get());
        child->FParent = this;
        child->FIgnoreCase = FIgnoreCase;
        child->FNameHash = 0;
    } else {
        // This path runs InsertChild, which turns a scalar receiver into an object first.
        Add(child.get());
    }
    // Released only after the child is linked, so a throw on the way frees it.
    return child.release();
}

TQJson* TQJson::NewNamedChild(int AIndex, const String& AName) {
    std::unique_ptr<TQJson> child(NewChildNode());
    InsertChild(AIndex, child.get());
    TQJson* node = child.release();
    // The name is set raw, and NameChanged is told only after the child is in the list.
    node->SetNameRaw(String(AName));
    NameChanged(node);
    return node;
}

namespace {

// Sets a new child's value; when that fails the child goes again, so a
// failed add leaves the receiver as it was (apart from becoming a container).
template <class Set> TQJson* SetOrDrop(TQJson* AChild, Set ASet) {
    // Delete removes the child from its parent and frees it, and the exception is rethrown.
    try {
        ASet(AChild);
    } catch (...) {
        AChild->Delete();
        throw;
    }
    return AChild;
}

} // namespace

TQJson* TQJson::Add(const String& AName) {
    // Every Add with a name delegates to the matching Insert at the end of the list.
    return NewNamedChild(GetCount(), AName);
}

TQJson* TQJson::Add(const String& AName, const String& AValue, TQJsonDataType ADataType) {
    return Insert(GetCount(), AName, AValue, ADataType);
}

TQJson* TQJson::Add(const String& AName, long double AValue) {
    return Insert(GetCount(), AName, AValue);
}

TQJson* TQJson::Add(const String& AName, std::int64_t AValue) {
    return Insert(GetCount(), AName, AValue);
}

TQJson* TQJson::Add(const String& AName, bool AValue) {
    return Insert(GetCount(), AName, AValue);
}

TQJson* TQJson::Add(const String& AName, TQJsonDataType ADataType) {
    return Insert(GetCount(), AName, ADataType);
}

TQJson* TQJson::Add(const String& AName, TQJson* ANode) {
    // A node that is already a child keeps its place and only takes the new name.
    Add(ANode);
    ANode->SetNameRaw(String(AName));
    NameChanged(ANode);
    return ANode;
}

TQJson* TQJson::Add(const String& AName, std::initializer_list<Variant> AItems) {
    // If any Variant fails to convert, the whole named array is dropped.
    return SetOrDrop(Add(AName), [&](TQJson* child) {
        child->SetDataType(jdtArray);
        for (const Variant& v : AItems)
            child->Add()->SetAsVariant(v);
    });
}

TQJson* TQJson::AddDateTime(const String& AName, TDateTime AValue) {
    return InsertDateTime(GetCount(), AName, AValue);
}

TQJson* TQJson::AddVariant(const String& AName, const Variant& AValue) {
    return InsertVariant(GetCount(), AName, AValue);
}

int TQJson::Insert(int AIndex, TQJson* ANode) {
    // A node that is already a child is moved within the list instead of being linked twice.
    if (ANode->FParent == this) {
        MoveTo(this, AIndex);
        return ANode->GetItemIndex();
    }
    InsertChild(AIndex, ANode);
    return ANode->GetItemIndex();
}

TQJson* TQJson::Insert(int AIndex, const String& AName) {
    return NewNamedChild(AIndex, AName);
}

TQJson* TQJson::Insert(int AIndex, const String& AName, const String& AValue,
                       TQJsonDataType ADataType) {
    return SetOrDrop(NewNamedChild(AIndex, AName), [&](TQJson* child) {
        // jdtUnknown skips SetDataType and leaves the type to SetValue.
        if (ADataType != jdtUnknown) child->SetDataType(ADataType);
        child->SetValue(AValue);
    });
}

TQJson* TQJson::Insert(int AIndex, const String& AName, long double AValue) {
    // Non-finite values are rejected before a child exists, so nothing is added.
    if (!std::isfinite(AValue)) throw Exception(u"NaN/+∞/-∞不受JSON规范支持。");
    TQJson* child = NewNamedChild(AIndex, AName);
    child->SetAsFloat(AValue);
    return child;
}

TQJson* TQJson::Insert(int AIndex, const String& AName, std::int64_t AValue) {
    TQJson* child = NewNamedChild(AIndex, AName);
    child->SetAsInt64(AValue);
    return child;
}

TQJson* TQJson::Insert(int AIndex, const String& AName, bool AValue) {
    TQJson* child = NewNamedChild(AIndex, AName);
    child->SetAsBoolean(AValue);
    return child;
}

TQJson* TQJson::Insert(int AIndex, const String& AName, TQJsonDataType ADataType) {
    return SetOrDrop(NewNamedChild(AIndex, AName),
                     [&](TQJson* child) { child->SetDataType(ADataType); });
}

TQJson* TQJson::InsertDateTime(int AIndex, const String& AName, TDateTime AValue) {
    TQJson* child = NewNamedChild(AIndex, AName);
    child->SetAsDateTime(AValue);
    return child;
}

TQJson* TQJson::InsertVariant(int AIndex, const String& AName, const Variant& AValue) {
    return SetOrDrop(NewNamedChild(AIndex, AName),
                     [&](TQJson* child) { child->SetAsVariant(AValue); });
}

// --- removing ------------------------------------------------------------------------

TQJson* TQJson::Remove(int AItemIndex) {
    // A scalar or an index out of range returns nullptr. The removed child is not freed: the
    // caller owns it, and it has no parent.
    if (!IsContainer() || AItemIndex < 0 || AItemIndex >= GetCount()) return nullptr;
    TQJson* child = Items()[static_cast<std::size_t>(AItemIndex)];
    Items().erase(Items().begin() + AItemIndex);
    child->FParent = nullptr;
    return child;
}

TQJson* TQJson::Remove(TQJson* AJson) {
    // Only this node's own children are removed; any other node returns nullptr.
    return AJson && AJson->FParent == this ? Remove(AJson->GetItemIndex()) : nullptr;
}

void TQJson::Detach() {
    if (FParent) FParent->UnlinkChild(this);
}

void TQJson::Delete(int AIndex) {
    // An index out of range does nothing, because Remove returns nullptr.
    if (TQJson* child = Remove(AIndex)) ReleaseChild(child);
}

void TQJson::Delete(const String& AName) {
    // An unknown name gives a negative index from IndexOf and deletes nothing.
    Delete(IndexOf(AName));
}

void TQJson::Delete() {
    // With a parent the parent frees this node; without one it deletes itself. This node cannot be
    // used after either path.
    if (FParent)
        FParent->Delete(GetItemIndex());
    else
        delete this;
}

int TQJson::DeleteIf(const TQJsonFilter& AFilter, bool ANest) {
    if (!IsContainer()) return 0;
    int count = 0;
    for (int i = 0; i < GetCount();) {
        TQJson* child = Items()[static_cast<std::size_t>(i)];
        if (AFilter(child)) {
            // i is not advanced, because the next child has moved into slot i; deleted children
            // are not searched.
            Delete(i);
            ++count;
            continue;
        }
        if (ANest) count += child->DeleteIf(AFilter, true);
        ++i;
    }
    return count;
}

void TQJson::Clear() {
    if (IsContainer()) ReleaseChildren();
}

void TQJson::Reset(bool ADetach) {
    if (ADetach) Detach();
    FName.clear();
    FNameHash = 0;
    SetDataType(jdtUnknown);
    SetComment(String());
    FCommentStyle = jcsIgnore;
    SetData(nullptr);
    // The case rule returns to the default taken from NameCaseSensitive.
    FIgnoreCase = !NameCaseSensitive;
}

void TQJson::Replace(int AIndex, TQJson* ANewItem) {
    TQJson* old = GetItems(AIndex);
    // Replacing a child with itself does nothing, and nothing is freed.
    if (old == ANewItem) return;
    CheckNotAncestor(ANewItem);
    // Taking the new item from its place may move the old one (same parent).
    if (ANewItem->FParent) ANewItem->FParent->UnlinkChild(ANewItem);
    // Example: the new item at index 0 and the old one at 2 under the same parent; after the
    // unlink the old one sits at 1, so its index is read only now.
    const int at = old->GetItemIndex();
    Items()[static_cast<std::size_t>(at)] = ANewItem;
    ANewItem->FParent = this;
    if (ANewItem->FIgnoreCase != FIgnoreCase) {
        ANewItem->FIgnoreCase = FIgnoreCase;
        ANewItem->FNameHash = 0;
    }
    // A nameless replacement keeps the member's name.
    if (ANewItem->FName.empty() && !old->FName.empty()) ANewItem->SetNameRaw(old->FName);
    // The old child is freed only after the new one holds its slot.
    ReleaseChild(old);
}

void TQJson::AttachTo(TQJson* ANewParent) {
    ANewParent->Add(this);
}

void TQJson::MoveTo(TQJson* ANewParent, int AIndex) {
    if (FParent == ANewParent) {
        TQJsonChildList& items = ANewParent->Items();
        const int from = GetItemIndex();
        // The list shrinks by one before the insert, so the target is clamped to the last index:
        // moving item 0 of 4 to index 10 puts it at index 3, the end.
        const int to = AIndex < 0 ? 0 : std::min(AIndex, static_cast<int>(items.size()) - 1);
        items.erase(items.begin() + from);
        items.insert(items.begin() + to, this);
        return;
    }
    // Another parent goes through InsertChild, which checks ancestry and unlinks the node from its
    // old parent.
    ANewParent->InsertChild(AIndex, this);
}

// --- copies --------------------------------------------------------------------------

void TQJson::Assign(const TQJson* ANode) {
    if (ANode == this) return;
    // Copy everything first: ANode may lie inside this node's own subtree,
    // and then it is gone once Clear has run.
    const TQJsonDataType type = ANode->FDataType;
    std::vector<std::unique_ptr<TQJson>> copies;
    // Holds a scalar value while this node is cleared.
    TQJson scalar;
    if (ANode->IsContainer()) {
        copies.reserve(ANode->Items().size());
        for (const TQJson* child : ANode->Items()) {
            std::unique_ptr<TQJson> copy(NewChildNode());
            copy->Assign(child);
            // Assign leaves the receiver's own name and comment alone, so each copied child gets
            // them set here.
            copy->FName = child->FName;
            // The cached hash holds when both sides fold names alike.
            copy->FNameHash = child->FIgnoreCase == FIgnoreCase ? child->FNameHash : 0;
            copy->SetComment(child->GetComment());
            copy->FCommentStyle = child->FCommentStyle;
            copies.push_back(std::move(copy));
        }
    } else {
        scalar.SetDataType(ANode->FDataType);
        scalar.CopyValueFrom(ANode);
    }
    // Clear frees the old children before the type is set.
    Clear();
    SetDataType(type);
    if (IsContainer()) {
        Items().reserve(copies.size());
        for (auto& copy : copies) {
            copy->FParent = this;
            // Copies take the receiver's case rule; their hashes were already adjusted to it.
            copy->FIgnoreCase = FIgnoreCase;
            Items().push_back(copy.release());
        }
    } else {
        CopyValueFrom(&scalar);
    }
}

TQJson* TQJson::Copy() const {
    // The copy has no parent and no name, because Assign copies only the type, the value and the
    // children.
    std::unique_ptr<TQJson> copy(const_cast<TQJson*>(this)->NewChildNode());
    copy->Assign(this);
    return copy.release();
}

TQJson* TQJson::CopyIf(const TQJsonFilter& AFilter) const {
    std::unique_ptr<TQJson> copy(const_cast<TQJson*>(this)->NewChildNode());
    // The root itself is never tested by the filter; a scalar is copied whole.
    if (!IsContainer()) {
        copy->Assign(this);
        return copy.release();
    }
    copy->SetDataType(FDataType);
    for (TQJson* child : Items()) {
        // A rejected child drops its whole subtree; an accepted one is filtered again at its own
        // level.
        if (!AFilter(child)) continue;
        TQJson* kept = child->CopyIf(AFilter);
        copy->Add(kept);
        kept->SetNameRaw(child->FName);
    }
    return copy.release();
}

// --- forcing a path into existence ------------------------------------------------------

TQJson* TQJson::ForceName(const String& AName) {
    // An existing member is reused only when the receiver is an object; otherwise Add appends a
    // new named child and turns a scalar receiver into an object.
    if (TQJson* child = IsObject() ? ItemByName(AName) : nullptr) return child;
    return Add(AName);
}

TQJson* TQJson::ForcePath(const String& APath) {
    TQJson* node = this;
    // Each step holds a name and the indexes after it; "a[2]" gives the name "a" and the index
    // "2".
    for (const TQJsonPathStep& step : SplitJsonPath(APath)) {
        if (!step.Name.empty()) node = node->ForceName(step.Name);
        for (const String& text : step.Indexes) {
            std::int64_t index;
            // An index must parse as an integer and lie between 0 and the largest int.
            if (!TryStrToInt64(Trim(text), index) || index < 0 || index > 0x7FFFFFFF)
                throw EListError(Format(u"List index out of bounds (%s)", {text}));
            if (!node->IsContainer()) node->SetDataType(jdtArray);
            // Missing elements are created as empty nodes: on an empty array, "[2]" adds three
            // elements and returns the third.
            while (node->GetCount() <= index)
                node->Add();
            node = node->GetItems(static_cast<int>(index));
        }
    }
    return node;
}
