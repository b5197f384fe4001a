// The resource module: a data module holding the image list
// "ZuSkinImageListMain" with the skin's 89 pictures. It is read from a form
// stream; the program's stream is packed from assets/skin by tools/skinpack
// at build time and linked into the executable (EmbeddedSkinStream).
#pragma once

#include "RtlComponent.h"
#include "RtlStream.h"
#include "uZuSkinImageList.h"

#include <cstdint>
#include <memory>
#include <span>

class TZuSkinResDM : public TComponent {
public:
    explicit TZuSkinResDM(TComponent* owner = nullptr);
    ~TZuSkinResDM() override;
    String ClassName() const override { return u"TZuSkinResDM"; }

    // Set while the module is read: the child image list of that name.
    TZuSkinImageList* ZuSkinImageListMain = nullptr;

    // Reads a module from a form stream (from its current position): the
    // root object must be a "TZuSkinResDM", its children "TZuSkinImageList"s.
    // Malformed input raises (EReadError, EClassNotFound, EBitmapException
    // for a "Data" block whose length does not match its size) and nothing is
    // kept.
    static std::unique_ptr<TZuSkinResDM> CreateFromStream(TStream& stream);

private:
    void LoadFormObject(const TFormObject& root);
};

// The packed store linked into the executable (the resource "TZUSKINRESDM").
std::span<const std::uint8_t> EmbeddedSkinStream();

// The program's module, named "ZuSkinResDM": created from the embedded stream
// on first use (before any form reads its pictures), freed by
// FreeZuSkinResDM() at shut-down after the manager (uZuSkinResManager).
TZuSkinResDM* ZuSkinResDM();
void FreeZuSkinResDM();
