// Views and controls. A view covers a rectangle of its frame (frame
// coordinates) and draws itself over the background; a control adds a value,
// a tag and a listener. User-interface thread unless stated.
#pragma once

#include <atomic>

#include "CBitmap.h"
#include "GuiTypes.h"

namespace VSTGUI {

class CFrame;
class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
};

class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext* /*context*/) {}
    virtual CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons);
    // distance: wheel notches, positive away from the user.
    virtual bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons);

    // Marked views are redrawn at the frame's next idle. Any thread.
    virtual bool isDirty() const { return dirty.load(std::memory_order_relaxed); }
    virtual void setDirty(bool value = true) { dirty.store(value, std::memory_order_relaxed); }
    // Asks the frame to repaint this view's area at its next paint.
    void invalid();

    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& newSize, bool repaint = true);
    void setVisible(bool state);
    bool isVisible() const { return visible; }
    void setBackground(CBitmap* bitmap) { background = bitmap; }
    CBitmap* getBackground() const { return background; }
    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }
    // Frame attachment, done by CFrame::addView and removeView.
    void setFrame(CFrame* owner) { frame = owner; }
    CFrame* getFrame() const { return frame; }

protected:
    CRect size;
    CFrame* frame = nullptr;
    CBitmap* background = nullptr;  // not owned
    bool visible = true;
    bool transparent = false;

private:
    std::atomic<bool> dirty{false};
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);

    // Any thread; the frame draws the new value at its next idle.
    virtual void setValue(float newValue) { value.store(newValue, std::memory_order_relaxed); }
    float getValue() const { return value.load(std::memory_order_relaxed); }
    // Changed since last drawn, or marked.
    bool isDirty() const override { return CView::isDirty() || getValue() != lastDrawnValue; }
    // Clearing also records the value as drawn.
    void setDirty(bool state = true) override;
    float getLastDrawnValue() const { return lastDrawnValue; }

    void setMin(float v) { vmin = v; }
    float getMin() const { return vmin; }
    void setMax(float v) { vmax = v; }
    float getMax() const { return vmax; }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    void setWheelInc(float v) { wheelInc = v; }
    float getWheelInc() const { return wheelInc; }
    void setTag(int32_t t) { tag = t; }
    int32_t getTag() const { return tag; }
    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }

    // Limits the value to min..max.
    void bounceValue();
    // Edit gesture, passed to the frame's listener.
    void beginEdit();
    void endEdit();

protected:
    // Reports the current value to the listener.
    void reportValue() {
        if (listener) listener->valueChanged(this);
    }

    CControlListener* listener;
    int32_t tag;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
    float lastDrawnValue = 0.0f;

private:
    std::atomic<float> value{0.0f};
};

}  // namespace VSTGUI

using VSTGUI::CControlListener;
