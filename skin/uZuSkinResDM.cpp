#include "uZuSkinResDM.h"

#include "RtlException.h"

TZuSkinResDM::TZuSkinResDM(TComponent* owner) : TComponent(owner) {}

TZuSkinResDM::~TZuSkinResDM() {
    ZuSkinImageListMain = nullptr;
}

void TZuSkinResDM::LoadFormObject(const TFormObject& root) {
    if (!SameText(root.ClassName, ClassName()))
        throw EReadError(u"Stream holds a " + root.ClassName + u", not a " + ClassName());
    for (const TFormProperty& p : root.Properties) {
        if (SameText(p.Name, u"OldCreateOrder"))
            p.Value.AsBoolean();
        else if (SameText(p.Name, u"Height") || SameText(p.Name, u"Width"))
            p.Value.AsInteger(); // design-surface size: checked, without effect
        else
            RaiseUnknownProperty(p.Name);
    }
    for (const TFormObject& child : root.Children) {
        if (!SameText(child.ClassName, u"TZuSkinImageList"))
            throw EClassNotFound(u"Class " + child.ClassName + u" not found");
        if (!child.Children.empty())
            throw EReadError(u"A TZuSkinImageList has no child components");
        auto* list = new TZuSkinImageList(this);
        list->SetName(child.Name);
        list->LoadFormProperties(child.Properties);
        if (SameText(child.Name, u"ZuSkinImageListMain")) ZuSkinImageListMain = list;
    }
}

std::unique_ptr<TZuSkinResDM> TZuSkinResDM::CreateFromStream(TStream& stream) {
    const TFormObject root = ReadFormStream(stream);
    auto module = std::make_unique<TZuSkinResDM>();
    module->IncludeState(csLoading);
    module->IncludeState(csReading);
    module->LoadFormObject(root);
    module->ExcludeState(csReading);
    module->Loaded();
    return module;
}

// --- the program's module ----------------------------------------------------

// The bytes between these two symbols are the packed store; see
// uZuSkinResData.cpp.
extern "C" const std::uint8_t ZuSkinResData[];
extern "C" const std::uint8_t ZuSkinResDataEnd[];

std::span<const std::uint8_t> EmbeddedSkinStream() {
    return {ZuSkinResData, static_cast<std::size_t>(ZuSkinResDataEnd - ZuSkinResData)};
}

namespace {
// Freed by FreeZuSkinResDM at shut-down, never by a static destructor: the
// pictures hold platform bitmaps, and the platform's own state may already be
// gone when static destructors run.
TZuSkinResDM* TheModule = nullptr;
} // namespace

TZuSkinResDM* ZuSkinResDM() {
    if (!TheModule) {
        const auto bytes = EmbeddedSkinStream();
        TBytesStream stream(TBytes(bytes.begin(), bytes.end()));
        std::unique_ptr<TZuSkinResDM> module = TZuSkinResDM::CreateFromStream(stream);
        module->SetName(u"ZuSkinResDM");
        TheModule = module.release();
    }
    return TheModule;
}

void FreeZuSkinResDM() {
    delete TheModule;
    TheModule = nullptr;
}
