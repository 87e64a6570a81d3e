// A click area that lays a modal view showing a bitmap over a given
// rectangle; a left click on that view removes it. Both steps report.
#pragma once

#include <memory>

#include "CView.h"

namespace VSTGUI {

class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CRect& toDisplay, const CPoint& offset = CPoint());
    ~CSplashScreen() override;

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    // Removes the modal view (value 0) and reports.
    void unSplash();
    bool isSplashed() const { return getValue() != 0.0f; }

private:
    class SplashView;
    std::unique_ptr<SplashView> modalView;
};

}  // namespace VSTGUI
