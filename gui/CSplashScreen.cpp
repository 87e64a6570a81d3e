#include "CSplashScreen.h"

#include "CFrame.h"

namespace VSTGUI {

class CSplashScreen::SplashView : public CView {
public:
    SplashView(CSplashScreen* owner, const CRect& size, const CPoint& offset)
        : CView(size), owner(owner), offset(offset) {}
    void draw(CDrawContext* context) override {
        if (CBitmap* bitmap = owner->getBackground()) bitmap->draw(context, size, offset);
    }
    CMouseEventResult onMouseDown(CPoint&, const int32_t& buttons) override {
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        owner->unSplash();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

private:
    CSplashScreen* owner;
    CPoint offset;
};

CSplashScreen::CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             const CRect& toDisplay, const CPoint& offset)
    : CControl(size, listener, tag, background),
      modalView(std::make_unique<SplashView>(this, toDisplay, offset)) {}

CSplashScreen::~CSplashScreen() {
    if (frame && frame->getModalView() == modalView.get()) frame->setModalView(nullptr);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    if (frame && frame->setModalView(modalView.get())) {
        setValue(1.0f);
        reportValue();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CSplashScreen::unSplash() {
    if (frame && frame->getModalView() == modalView.get()) frame->setModalView(nullptr);
    setValue(0.0f);
    reportValue();
}

}  // namespace VSTGUI
