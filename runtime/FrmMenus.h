// TPopupMenu: a menu that pops up at a point of the screen. Popup shows it
// and returns when it has closed, as the platform's pop-up menus do; the
// kind of menu (plain or skinned) decides how it looks.
#pragma once

#include "RtlComponent.h"

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner) : TComponent(owner) {}
    String ClassName() const override { return u"TPopupMenu"; }
    virtual void Popup(int X, int Y) = 0;
};
