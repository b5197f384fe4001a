// THintWindow: the small top-level window that shows a hint beside the
// pointer. It never takes the focus or activation, stays above other
// windows, and exists only while a hint is shown.
#pragma once

#include "FrmWinControl.h"

class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner = nullptr);
    String ClassName() const override { return u"THintWindow"; }

    // The extent of `hint` in the window's font, as the window draws it.
    SIZE TextExtent(StringView hint);
    // Shows `hint` in `rect` (screen coordinates).
    void ActivateHint(const RECT& rect, StringView hint);
    // Hides the hint and gives its window back.
    void ReleaseHandle();

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
};
