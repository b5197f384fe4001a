/*
 * Holds the skin's named pictures and loads them from a form stream. Each item owns one
 * TZuSkinImage plus a name and a description, the collection creates items of that class, and the
 * image list owns the collection. Loading runs from the list through the collection's Add, then
 * the item's LoadFormProperties, then the picture's LoadFormProperties, one property at a time. An
 * unknown name stops the load with EReadError, but properties and items read before it stay
 * applied.
 */
#include "uZuSkinImageList.h"

#include "RtlException.h"

// --- TZuSkinBitmapItem -------------------------------------------------------

TZuSkinBitmapItem::TZuSkinBitmapItem(TCollection* collection)
    : TCollectionItem(collection), FBitmap(std::make_unique<TZuSkinImage>()) {}

TZuSkinBitmapItem::~TZuSkinBitmapItem() = default;

void TZuSkinBitmapItem::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TZuSkinBitmapItem*>(source)) {
        // Assigning an item to itself copies nothing and sends no Changed.
        if (other == this) return;
        FResID = other->FResID;
        FDescription = other->FDescription;
        // The picture is copied into the item's existing image, so a pointer obtained from
        // Bitmap() stays valid.
        FBitmap->Assign(other->FBitmap.get());
        // One notification is sent after all three fields have been copied.
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

void TZuSkinBitmapItem::SetBitmap(const TBitmap32* value) {
    FBitmap->Assign(value);
}

void TZuSkinBitmapItem::SetResID(StringView value) {
    // The value is compared first, so setting an equal name sends no Changed.
    if (FResID == value) return;
    FResID = String(value);
    Changed(false);
}

void TZuSkinBitmapItem::SetDescription(StringView value) {
    if (FDescription == value) return;
    FDescription = String(value);
    Changed(false);
}

void TZuSkinBitmapItem::LoadFormProperties(const TFormProperties& properties) {
    static constexpr StringView kBitmapPrefix = u"Bitmap.";
    for (const TFormProperty& p : properties) {
        if (SameText(p.Name, u"ResID")) {
            SetResID(p.Value.AsString());
        } else if (SameText(p.Name, u"Description")) {
            SetDescription(p.Value.AsString());
        } else if (StartsText(kBitmapPrefix, p.Name) && p.Name.size() > kBitmapPrefix.size()) {
            const String name = p.Name.substr(kBitmapPrefix.size());
            static constexpr const char16_t* kKnown[] = {
                u"Data",        u"DrawMode",   u"CombineMode",       u"WrapMode",
                u"MasterAlpha", u"OuterColor", u"ResamplerClassName"};
            // SameText compares without regard to case. For "Bitmap.Foo", the full name
            // "Bitmap.Foo" is what gets reported.
            bool known = false;
            for (const char16_t* k : kKnown)
                known = known || SameText(name, k);
            if (!known) RaiseUnknownProperty(p.Name);
            // This line is reached only for known names, because RaiseUnknownProperty never
            // returns. The picture receives a one-entry list under its own property name.
            FBitmap->LoadFormProperties({{name, p.Value}});
        } else {
            RaiseUnknownProperty(p.Name);
        }
    }
}

// --- TZuSkinBitmapCollection -------------------------------------------------

TZuSkinBitmapCollection::TZuSkinBitmapCollection(TZuSkinImageList* owner)
    : TCollection(TCollection::ItemClass<TZuSkinBitmapItem>(), owner), FOwner(owner) {}

TZuSkinBitmapItem* TZuSkinBitmapCollection::Add() {
    // The cast holds because the constructor registered TZuSkinBitmapItem as the item class that
    // Add creates.
    return static_cast<TZuSkinBitmapItem*>(TCollection::Add());
}

TZuSkinBitmapItem* TZuSkinBitmapCollection::GetItem(int index) const {
    return static_cast<TZuSkinBitmapItem*>(Items(index));
}

void TZuSkinBitmapCollection::SetItem(int index, const TZuSkinBitmapItem* item) {
    // The existing item is overwritten through Assign rather than replaced, so pointers to it stay
    // valid.
    GetItem(index)->Assign(item);
}

// --- TZuSkinImageList --------------------------------------------------------

TZuSkinImageList::TZuSkinImageList(TComponent* owner)
    : TComponent(owner), FBitmap32Collection(std::make_unique<TZuSkinBitmapCollection>(this)) {}

TZuSkinImageList::~TZuSkinImageList() = default;

TZuSkinImage* TZuSkinImageList::GetBitmap(int index) const {
    return FBitmap32Collection->GetItem(index)->Bitmap();
}

void TZuSkinImageList::SetBitmap(int index, const TBitmap32* bitmap) {
    FBitmap32Collection->GetItem(index)->SetBitmap(bitmap);
}

void TZuSkinImageList::LoadFormProperties(const TFormProperties& properties) {
    for (const TFormProperty& p : properties) {
        if (SameText(p.Name, u"Bitmaps")) {
            // Stored order numbers are read and ignored; items are appended.
            FBitmap32Collection->BeginUpdate();
            // If reading a stored item throws, EndUpdate still runs before the rethrow, keeping
            // Begin/End balanced. Items already added stay in the list.
            try {
                for (const TFormCollectionItem& stored : p.Value.AsCollection())
                    FBitmap32Collection->Add()->LoadFormProperties(stored.Properties);
            } catch (...) {
                FBitmap32Collection->EndUpdate();
                throw;
            }
            FBitmap32Collection->EndUpdate();
        } else if (SameText(p.Name, u"Left") || SameText(p.Name, u"Top")) {
            p.Value.AsInteger(); // design position: checked, without effect
        } else {
            RaiseUnknownProperty(p.Name);
        }
    }
}

// Declared [[noreturn]], so the loaders can continue straight after calling it when a name is
// unknown.
void RaiseUnknownProperty(StringView name) {
    throw EReadError(u"Property " + String(name) + u" does not exist");
}
