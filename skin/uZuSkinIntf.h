// Small value types and message numbers that the skin's controls share: the
// picture name, the offsets of buttons and menus, and the label's glow.
#pragma once

#include "FrmControl.h"
#include "RtlPersistent.h"

// The name of a skin picture, resolved by the picture store.
using TZuResID = String;

// Skin controls tell each other to re-render through this message.
inline constexpr UINT ZU_SKIN_REFRESH = 3025;

// An (x, y) shift that tells OnChanged when either coordinate changes.
class TZuOffset : public TPersistent {
public:
    TZuOffset() = default;
    TZuOffset(int x, int y) : FX(x), FY(y) {}
    String ClassName() const override { return u"TZuOffset"; }
    void Assign(const TPersistent* source) override;

    int GetX() const { return FX; }
    void SetX(int value);
    int GetY() const { return FY; }
    void SetY(int value);

    TNotifyEvent OnChanged;

private:
    void Changed();
    int FX = 0;
    int FY = 0;
};

// An (x, y) position of one part of a control's face: a change repaints
// the control it belongs to.
class TZuBtnItemOffset : public TPersistent {
public:
    TZuBtnItemOffset(TControl* owner, int x = 0, int y = 0) : FOwner(owner), FX(x), FY(y) {}
    String ClassName() const override { return u"TZuBtnItemOffset"; }
    // From another item offset or a TZuOffset: X and Y.
    void Assign(const TPersistent* source) override;

    int GetX() const { return FX; }
    void SetX(int value);
    int GetY() const { return FY; }
    void SetY(int value);

private:
    TControl* FOwner;
    int FX;
    int FY;
};

// Glow settings of a skin label. The fields read and assign like plain
// values (`light.Active = false`) but tell OnChanged when they change, so
// the label repaints.
class TZuLightClass : public TPersistent {
public:
    template <class T> class TValue {
    public:
        TValue(TZuLightClass* owner, T value) : FOwner(owner), FValue(value) {}
        TValue(const TValue&) = delete;
        operator T() const { return FValue; }
        TValue& operator=(T value) {
            if (FValue == value) return *this;
            FValue = value;
            FOwner->Changed();
            return *this;
        }

    private:
        TZuLightClass* FOwner;
        T FValue;
    };

    TZuLightClass() = default;
    String ClassName() const override { return u"TZuLightClass"; }
    // Copies Active and Color only (the blur radius stays).
    void Assign(const TPersistent* source) override;

    TValue<bool> Active{this, true};
    TValue<TColor> Color{this, 0xFFFFFE};
    TValue<int> BlurRadius{this, 1};
    TNotifyEvent OnChanged;

private:
    void Changed() {
        if (OnChanged) OnChanged(this);
    }
};
