// The skin store's form-stream loading on arbitrary bytes. A module that
// loads must be consistent: every picture's pixels match its size, and every
// stored name resolves through the manager's lookup to its own picture or to
// an earlier one of the same name (the first match wins). Refusals are the
// runtime's exceptions, and nothing half-read survives them.
#include "RtlException.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Pictures live in memory; no display is needed or wanted.
    setenv("IP_WINDOW_SYSTEM", "memory", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    TBytesStream stream(TBytes(data, data + size));
    std::unique_ptr<TZuSkinResDM> module;
    try {
        module = TZuSkinResDM::CreateFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    TZuSkinImageList* list = module->ZuSkinImageListMain;
    if (!list) return 0;
    TZuSkinResManager manager(list);
    for (int i = 0; i < list->Count(); ++i) {
        const TZuSkinBitmapItem* item = list->Bitmaps().GetItem(i);
        const TZuSkinImage* p = item->Bitmap();
        if ((p->Width() > 0 && p->Height() > 0) != (p->Bits() != nullptr)) std::abort();
        if (Trim(item->ResID()).empty()) continue;
        const int found = manager.IndexOfRes(item->ResID());
        if (found < 0 || found > i) std::abort();
        if (UpperCase(Trim(list->Bitmaps().GetItem(found)->ResID())) !=
            UpperCase(Trim(item->ResID())))
            std::abort();
    }
    return 0;
}
