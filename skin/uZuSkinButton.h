// TZuSkinImageButton: the image button as forms use it; all its behaviour
// is TZuSkinCustomButton's.
#pragma once

#include "uZuCustomButton.h"

class TZuSkinImageButton : public TZuSkinCustomButton {
public:
    explicit TZuSkinImageButton(TComponent* owner) : TZuSkinCustomButton(owner) {}
    String ClassName() const override { return u"TZuSkinImageButton"; }
};
