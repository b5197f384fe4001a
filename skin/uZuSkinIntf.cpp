/*
 * Copying and change notification for the offset and glow types: every setter compares first and
 * only stores and notifies on a real change.
 */
#include "uZuSkinIntf.h"

void TZuOffset::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TZuOffset*>(source)) {
        // Going through the setters means OnChanged fires once for each coordinate that actually
        // differs, so zero, one or two times.
        SetX(other->FX);
        SetY(other->FY);
        return;
    }
    TPersistent::Assign(source);
}

void TZuOffset::Changed() {
    if (OnChanged) OnChanged(this);
}

void TZuOffset::SetX(int value) {
    if (FX == value) return;
    FX = value;
    Changed();
}

void TZuOffset::SetY(int value) {
    if (FY == value) return;
    FY = value;
    Changed();
}

void TZuBtnItemOffset::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TZuBtnItemOffset*>(source)) {
        SetX(other->FX);
        SetY(other->FY);
        return;
    }
    // A plain TZuOffset is accepted too, read through its getters.
    if (auto* offset = dynamic_cast<const TZuOffset*>(source)) {
        SetX(offset->GetX());
        SetY(offset->GetY());
        return;
    }
    TPersistent::Assign(source);
}

void TZuBtnItemOffset::SetX(int value) {
    if (FX == value) return;
    FX = value;
    // A null owner is allowed; the value is then only stored.
    if (FOwner) FOwner->Invalidate();
}

void TZuBtnItemOffset::SetY(int value) {
    if (FY == value) return;
    FY = value;
    if (FOwner) FOwner->Invalidate();
}

void TZuLightClass::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TZuLightClass*>(source)) {
        // Each assignment goes through TValue's operator=, which calls OnChanged only if the value
        // differs.
        Active = static_cast<bool>(other->Active);
        Color = static_cast<TColor>(other->Color);
        return;
    }
    TPersistent::Assign(source);
}
