// TZuHookWindowProc: a component that puts its own message handler in front
// of its owner form's. Every message reaches WindowProc first; what it does
// not handle it passes on to the handler it replaced (CallOldWindowProc).
// Destruction puts the replaced handler back.
#pragma once

#include "FrmForm.h"

class TZuHookWindowProc : public TComponent {
public:
    explicit TZuHookWindowProc(TComponent* owner);
    ~TZuHookWindowProc() override;
    String ClassName() const override { return u"TZuHookWindowProc"; }

    // The hooked form, or null when the owner is not a form.
    TCustomForm* DestForm() const { return FDestForm; }

protected:
    virtual void WindowProc(TMessage& message) { CallOldWindowProc(message); }
    void CallOldWindowProc(TMessage& message) { FOldWindowProc(message); }
    // Puts the replaced handler back (derived classes do it first thing in
    // their destructor, so no message reaches a half-destroyed object).
    void Unhook();

private:
    TWndMethod FOldWindowProc;
    TCustomForm* FDestForm = nullptr;
};
