// The skin's named pictures: the picture class, the collection
// item that pairs a picture with its name, the collection, and the image
// list component that owns it. The store (uZuSkinResDM) and the manager's
// file cache (uZuSkinResManager) are both image lists.
#pragma once

#include "GR32_zu.h"
#include "RtlCollection.h"
#include "RtlComponent.h"
#include "RtlFormStream.h"
#include "uZuSkinIntf.h"

#include <memory>

// The picture class the skin creates for its own pictures; it adds no state.
class TZuSkinImage : public TBitmap32 {
public:
    String ClassName() const override { return u"TZuSkinImage"; }
};

class TZuSkinBitmapItem : public TCollectionItem {
public:
    explicit TZuSkinBitmapItem(TCollection* collection);
    ~TZuSkinBitmapItem() override;
    String ClassName() const override { return u"TZuSkinBitmapItem"; }
    // From another item: its name, description and picture.
    void Assign(const TPersistent* source) override;

    // The item's own picture, created with it and freed with it.
    TZuSkinImage* Bitmap() const { return FBitmap.get(); }
    // Copies the picture in (size, pixels and drawing properties).
    void SetBitmap(const TBitmap32* value);
    const String& ResID() const { return FResID; }
    void SetResID(StringView value);
    const String& Description() const { return FDescription; }
    void SetDescription(StringView value);

    // Sets the item's properties from a collection item of a form stream, in
    // their stored order: "ResID", "Description", and "Bitmap.<name>" for
    // the picture's own properties ("Bitmap.Data" is its data
    // block). Any other name raises EReadError.
    void LoadFormProperties(const TFormProperties& properties);

private:
    std::unique_ptr<TZuSkinImage> FBitmap;
    String FResID;
    String FDescription;
};

class TZuSkinImageList;

class TZuSkinBitmapCollection : public TCollection {
public:
    explicit TZuSkinBitmapCollection(TZuSkinImageList* owner);
    String ClassName() const override { return u"TZuSkinBitmapCollection"; }

    // Appends an item with an empty picture.
    TZuSkinBitmapItem* Add();
    // Raise EListError for an index out of range.
    TZuSkinBitmapItem* GetItem(int index) const;
    void SetItem(int index, const TZuSkinBitmapItem* item);
    // The image list that owns the collection.
    TZuSkinImageList* Owner() const { return FOwner; }

private:
    TZuSkinImageList* FOwner;
};

class TZuSkinImageList : public TComponent {
public:
    explicit TZuSkinImageList(TComponent* owner = nullptr);
    ~TZuSkinImageList() override;
    String ClassName() const override { return u"TZuSkinImageList"; }

    TZuSkinBitmapCollection& Bitmaps() { return *FBitmap32Collection; }
    const TZuSkinBitmapCollection& Bitmaps() const { return *FBitmap32Collection; }
    int Count() const { return FBitmap32Collection->Count(); }
    // The picture of item `index` (EListError out of range).
    TZuSkinImage* GetBitmap(int index) const;
    void SetBitmap(int index, const TBitmap32* bitmap);

    // Sets the list's properties from its object in a form stream: "Bitmaps"
    // (a collection, one item added per stored item), and the design-time
    // "Left" and "Top", which are integers without effect. Any other name
    // raises EReadError.
    void LoadFormProperties(const TFormProperties& properties);

private:
    std::unique_ptr<TZuSkinBitmapCollection> FBitmap32Collection;
};

// "Property <name> does not exist", raised by the loaders for a name they do
// not know.
[[noreturn]] void RaiseUnknownProperty(StringView name);
