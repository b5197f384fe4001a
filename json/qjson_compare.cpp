// Operations over whole trees: ordering children, comparing, matching,
// intersecting, differencing and merging.
#include "qjson.h"

#include "RtlFormat.h"
#include "qrbtree.h"

#include <algorithm>
#include <memory>

namespace {

// The children of one node by name, so that pairing the members of two
// objects costs n log n instead of n^2. Members with the same name pair up in
// their order: the first with the first, the second with the second.
class TNameIndex {
public:
    // The comparator orders entries by name under the receiver's case rule, then by Order, so
    // members that share a name stay distinct keys in the tree and follow one another in document
    // order.
    TNameIndex(const TQJson* ANode, bool AIgnoreCase)
        : FIgnoreCase(AIgnoreCase), FTree([this](const TQRBNode* a, const TQRBNode* b) {
              const auto* x = static_cast<const Entry*>(a);
              const auto* y = static_cast<const Entry*>(b);
              if (int c = TQJson::CompareNames(x->Name, y->Name, FIgnoreCase)) return c;
              return x->Order < y->Order ? -1 : x->Order > y->Order ? 1 : 0;
          }) {
        // The tree stores the addresses of the entries, so every entry is pushed before any is
        // inserted; a reallocation after insertion began would leave the tree pointing at freed
        // memory.
        FEntries.reserve(static_cast<std::size_t>(ANode->GetCount()));
        std::size_t order = 0;
        for (TQJson* child : *ANode)
            FEntries.push_back(Entry{{}, child->GetNameView(), child, ++order});
        for (Entry& e : FEntries)
            FTree.Insert(&e);
    }

    // The first child of that name not taken yet, nil when none is left.
    TQJson* Take(StringView AName) {
        // Order 0 lies below every stored Order, because those start at 1, so LowerBound lands on
        // the first entry of that name even when it is already taken.
        Entry key{{}, AName, nullptr, 0};
        for (TQRBNode* n = FTree.LowerBound(&key); n; n = n->Next()) {
            auto* e = static_cast<Entry*>(n);
            // Leaving the run of equal names ends the search, and taken entries inside the run are
            // skipped: with three members named "a", three calls return them in order and a fourth
            // returns nullptr.
            if (TQJson::CompareNames(e->Name, AName, FIgnoreCase) != 0) break;
            if (!e->Taken) {
                e->Taken = true;
                return e->Node;
            }
        }
        return nullptr;
    }

private:
    // Deriving from TQRBNode lets the tree link the entries in the vector directly; the casts in
    // the comparator and in Take rely on every node in this tree being an Entry.
    struct Entry : TQRBNode {
        StringView Name;
        TQJson* Node;
        std::size_t Order;
        bool Taken = false;
    };
    bool FIgnoreCase;
    std::vector<Entry> FEntries;
    TQRBTree FTree;
};

// Integer, float and BCD values take part in comparisons with each other across types.
bool IsNumberType(TQJsonDataType t) {
    return t == jdtInteger || t == jdtFloat || t == jdtBcd;
}

// Values of two nodes in a stable order: numbers numerically, texts by their
// units, anything else by type and then by its text.
int CompareValues(const TQJson* a, const TQJson* b) {
    const TQJsonDataType ta = a->GetDataType(), tb = b->GetDataType();
    // Mixed number types compare by value, so integer 2 and float 2.0 give 0.
    if (IsNumberType(ta) && IsNumberType(tb)) {
        // Two integers stay in 64 bits and are never converted to floating point.
        if (ta == jdtInteger && tb == jdtInteger) {
            const auto x = a->GetAsInt64(), y = b->GetAsInt64();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // One BCD operand is enough to compare both sides as BCD; only pairs with no BCD and at
        // least one float reach the float path.
        if (ta == jdtBcd || tb == jdtBcd) return BcdCompare(a->GetAsBcd(), b->GetAsBcd());
        const long double x = a->GetAsFloat(), y = b->GetAsFloat();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Different non-number types order by the numeric value of their data type, so a string and a
    // boolean never reach the text comparison.
    if (ta != tb) return ta < tb ? -1 : 1;
    return CompareStr(a->GetValue(), b->GetValue());
}

// Both nodes are read through the accessor for AType, whatever type each one holds; the result for
// a value that does not convert is up to that accessor. Any type without a case here falls back to
// CompareValues.
int CompareAsType(const TQJson* a, const TQJson* b, TQJsonDataType AType) {
    // A generic lambda serves the int64, floating, boolean and date-time accessors alike.
    auto order = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    switch (AType) {
    case jdtInteger:
        return order(a->GetAsInt64(), b->GetAsInt64());
    case jdtFloat:
        return order(a->GetAsFloat(), b->GetAsFloat());
    case jdtBcd:
        return BcdCompare(a->GetAsBcd(), b->GetAsBcd());
    case jdtBoolean:
        return order(a->GetAsBoolean(), b->GetAsBoolean());
    case jdtDateTime:
        return order(a->GetAsDateTime(), b->GetAsDateTime());
    case jdtString:
        return CompareStr(a->GetAsString(), b->GetAsString());
    default:
        return CompareValues(a, b);
    }
}

} // namespace

// --- order ------------------------------------------------------------------------------

void TQJson::Sort(const TQJsonCompare& ACompare, bool ANest) {
    // A scalar has no children, which also ends the recursion when ANest is set.
    if (!IsContainer()) return;
    // stable_sort keeps children that compare equal in their present order, so members with the
    // same name stay in document order.
    std::stable_sort(Items().begin(), Items().end(),
                     [&](const TQJson* a, const TQJson* b) { return ACompare(a, b) < 0; });
    // The same comparator is applied at every level below.
    if (ANest)
        for (TQJson* child : Items())
            child->Sort(ACompare, true);
}

void TQJson::Sort(bool AByName, bool ANest, TQJsonDataType AByType) {
    // The receiver's case rule is captured once, so children at every level are ordered by the top
    // node's rule.
    const bool ignoreCase = FIgnoreCase;
    if (AByName)
        Sort([ignoreCase](const TQJson* a,
                          const TQJson* b) { return CompareNames(a->FName, b->FName, ignoreCase); },
             ANest);
    else
        Sort([AByType](const TQJson* a, const TQJson* b) { return CompareAsType(a, b, AByType); },
             ANest);
}

// The key is looked up in both elements on every comparison, and only the receiver's direct
// children are reordered.
void TQJson::Sort(const String& AKeyPath, bool ADescending) {
    // Elements without the key sort first (last when descending).
    Sort(
        [&](const TQJson* a, const TQJson* b) {
            // const_cast only reaches ItemByPath; the comparator changes nothing.
            const TQJson* ka = const_cast<TQJson*>(a)->ItemByPath(AKeyPath);
            const TQJson* kb = const_cast<TQJson*>(b)->ItemByPath(AKeyPath);
            // Example: a without the key and b with it give 0 - 1 = -1, so a comes first; when
            // both lack the key the result is 0 and stable_sort keeps them in place.
            const int c = !ka || !kb ? (ka ? 1 : 0) - (kb ? 1 : 0) : CompareValues(ka, kb);
            // Negating also turns the result for a missing key around, which sends those elements
            // to the end.
            return ADescending ? -c : c;
        },
        false);
}

void TQJson::RevertOrder(bool ANest) {
    if (!IsContainer()) return;
    std::reverse(Items().begin(), Items().end());
    // Each level is reversed on its own, so every array and object in the subtree ends up in
    // reverse order.
    if (ANest)
        for (TQJson* child : Items())
            child->RevertOrder(true);
}

void TQJson::ExchangeOrder(int AIndex1, int AIndex2) {
    // Both pointers are read before either slot is written, so the swap needs no temporary and
    // equal indexes leave the list as it was.
    TQJson* a = GetItems(AIndex1);
    TQJson* b = GetItems(AIndex2);
    Items()[static_cast<std::size_t>(AIndex1)] = b;
    Items()[static_cast<std::size_t>(AIndex2)] = a;
}

// --- comparing ---------------------------------------------------------------------------

bool TQJson::Equals(const TQJson* AJson) const {
    // nullptr never equals a node, not even an empty one.
    if (!AJson) return false;
    if (AJson == this) return true;
    const TQJsonDataType ta = FDataType, tb = AJson->FDataType;
    // Numbers are equal by value across types: 1 and 1.0 are equal.
    if (IsNumberType(ta) && IsNumberType(tb)) return CompareValues(this, AJson) == 0;
    // jdtNull and jdtUnknown count as one empty value that equals only another empty value.
    const bool nullA = ta == jdtNull || ta == jdtUnknown, nullB = tb == jdtNull || tb == jdtUnknown;
    if (nullA || nullB) return nullA && nullB;
    if (ta != tb) return false;
    switch (ta) {
    case jdtString:
        return FValue.AsString == AJson->FValue.AsString;
    case jdtBoolean:
        return FValue.AsBoolean == AJson->FValue.AsBoolean;
    case jdtDateTime:
        // Date-times are compared through the float they are stored as.
        return FValue.AsFloat == AJson->FValue.AsFloat;
    case jdtArray: {
        // Arrays must have the same length and be equal pairwise in order, so [1,2] does not equal
        // [2,1].
        if (Items().size() != AJson->Items().size()) return false;
        for (std::size_t i = 0; i < Items().size(); ++i)
            if (!Items()[i]->Equals(AJson->Items()[i])) return false;
        return true;
    }
    // Member order does not matter, but each member pairs with an unused member of the same name.
    // Because the counts are equal and every member finds a partner, none of AJson's members is
    // left over.
    default: { // jdtObject
        if (Items().size() != AJson->Items().size()) return false;
        // Names are paired under the receiver's case rule, not AJson's.
        TNameIndex other(AJson, FIgnoreCase);
        for (const TQJson* child : Items()) {
            const TQJson* match = other.Take(child->FName);
            if (!match || !child->Equals(match)) return false;
        }
        return true;
    }
    }
}

bool TQJson::Match(const TQJson* APattern) const {
    if (!APattern) return false;
    // Object patterns are partial: every pattern member must exist and match recursively, and
    // extra members in the receiver are allowed, so {"a":1,"b":2} matches {"a":1}.
    if (APattern->IsObject()) {
        if (!IsObject()) return false;
        for (const TQJson* wanted : APattern->Items()) {
            // Each pattern member is checked against the member that IndexOf returns for its name.
            const int i = IndexOf(wanted->FName.ToString());
            if (i < 0 || !Items()[static_cast<std::size_t>(i)]->Match(wanted)) return false;
        }
        return true;
    }
    if (APattern->IsArray()) {
        if (!IsArray()) return false;
        // Every pattern element must match at least one element. Elements are not marked as used,
        // so one element can satisfy several pattern elements, and [1] matches [1,1].
        for (const TQJson* wanted : APattern->Items())
            if (std::none_of(Items().begin(), Items().end(),
                             [&](const TQJson* item) { return item->Match(wanted); }))
                return false;
        return true;
    }
    // A scalar pattern needs a value that Equals accepts, across number types as well.
    return Equals(APattern);
}

// With ACommon true the result keeps what also appears in AJson, with false what does not; the
// caller owns the returned tree.
TQJson* TQJson::SelectMembers(const TQJson* AJson, bool ACommon) const {
    // unique_ptr frees the partial result if a copy throws.
    std::unique_ptr<TQJson> result(const_cast<TQJson*>(this)->NewChildNode());
    // A scalar, a missing AJson or a different data type is decided as a whole: either a full
    // copy, or the node as NewChildNode made it.
    if (!IsContainer() || !AJson || AJson->FDataType != FDataType) {
        if (Equals(AJson) == ACommon) result->Assign(this);
        return result.release();
    }
    result->SetDataType(FDataType);
    if (IsObject()) {
        TNameIndex other(AJson, FIgnoreCase);
        for (const TQJson* child : Items()) {
            const TQJson* match = other.Take(child->FName);
            // Two nested objects recurse instead of being compared whole: {"a":{"x":1,"y":2}}
            // against {"a":{"x":1,"y":3}} intersects to {"a":{"x":1}} and differs by
            // {"a":{"y":2}}.
            if (match && child->IsObject() && match->IsObject()) {
                // Nested objects keep only their own selection, when there is one.
                TQJson* part = child->SelectMembers(match, ACommon);
                // An empty nested selection is dropped instead of being added as {}.
                if (part->GetCount())
                    result->Add(child->FName.ToString(), part);
                else
                    delete part;
            } else if ((match && child->Equals(match)) == ACommon) {
                result->Add(child->FName.ToString(), child->Copy());
            }
        }
    } else {
        // Elements pair with equal elements of the other array, each used once.
        std::vector<bool> used(AJson->Items().size());
        for (const TQJson* child : Items()) {
            bool found = false;
            for (std::size_t i = 0; i < used.size() && !found; ++i)
                if (!used[i] && child->Equals(AJson->Items()[i])) used[i] = found = true;
            if (found == ACommon) result->Add(child->Copy());
        }
    }
    return result.release();
}

TQJson* TQJson::Intersect(const TQJson* AJson) const {
    // Members equal on both sides, recursing into nested objects.
    return SelectMembers(AJson, true);
}

TQJson* TQJson::Diff(const TQJson* AJson) const {
    // Members of the receiver that AJson lacks or holds with another value.
    return SelectMembers(AJson, false);
}

// --- merging ---------------------------------------------------------------------------

void TQJson::Merge(const TQJson* ASource, TQJsonMergeMethod AMethod) {
    // nullptr does nothing. Merging a node into itself does something only for jmmAppend on a
    // container, which appends copies of its own children and so doubles them.
    if (!ASource || ASource == this) {
        if (ASource && AMethod == jmmAppend && IsContainer()) {
            // The copy is a separate source whose children can be moved out while the receiver's
            // list grows.
            std::unique_ptr<TQJson> copy(ASource->Copy());
            Merge(copy.get(), jmmAppend);
        }
        return;
    }
    if (!ASource->IsContainer()) {
        // A scalar source can only take the receiver's place.
        if (AMethod == jmmAsSource || AMethod == jmmReplace) Assign(ASource);
        return;
    }
    // Copy the source first: it may lie inside this node.
    std::unique_ptr<TQJson> source(ASource->Copy());
    // A scalar receiver becomes a container of the source's type and drops its value.
    if (!IsContainer()) SetDataType(source->FDataType);
    // Names pair up only when both sides are objects; an object merged with an array follows the
    // array rules.
    const bool byName = IsObject() && source->IsObject();
    if (!byName && (AMethod == jmmAsSource || AMethod == jmmReplace)) {
        // Arrays have no names to pair: the source's elements take over.
        Assign(source.get());
        return;
    }
    // Removing the child from the copy passes ownership to the receiver; the copy frees only what
    // is left in it.
    auto take = [&](TQJson* child) {
        source->Remove(child);
        return child;
    };
    // Snapshot, because take removes entries from the list being walked.
    const std::vector<TQJson*> children(source->Items().begin(), source->Items().end());
    for (TQJson* child : children) {
        if (AMethod == jmmAppend) {
            Add(take(child));
            continue;
        }
        if (!byName) {
            // jmmIgnore on arrays: a set union by value.
            if (std::none_of(Items().begin(), Items().end(),
                             [&](const TQJson* own) { return own->Equals(child); }))
                Add(take(child));
            continue;
        }
        // With jmmIgnore, a member whose name already exists is kept and the source's member is
        // dropped.
        const int i = IndexOf(child->FName.ToString());
        if (i < 0) {
            Add(take(child));
        } else if (AMethod == jmmReplace ||
                   (AMethod == jmmAsSource &&
                    !(Items()[static_cast<std::size_t>(i)]->IsObject() && child->IsObject()))) {
            Replace(i, take(child));
        } else if (AMethod == jmmAsSource) {
            // The child stays in the copy and is freed with it; the recursive Merge copies what it
            // takes.
            Items()[static_cast<std::size_t>(i)]->Merge(child, jmmAsSource);
        }
    }
}
