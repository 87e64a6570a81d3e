// The editor on the offscreen backend: this build's own plug-in shell with
// its editor, the frame's input entry points in place of a window system,
// and the back buffer as the picture.

#include "CPopupMenu.h"
#include "EditorScript.h"
#include "PluginGUIEditor.h"
#include "VstXSynth.h"
#include "Zoom.h"

namespace {

using namespace VSTGUI;

Picture pictureOf(const CDrawContext& context) {
    Picture picture;
    picture.width = context.getWidth();
    picture.height = context.getHeight();
    picture.pixels.assign(context.getPixels(),
                          context.getPixels() + static_cast<size_t>(picture.width) * picture.height);
    return picture;
}

class OffscreenEditorWindow final : public EditorWindow {
public:
    explicit OffscreenEditorWindow(const Instance& plugin) : plugin(plugin) {
        if (plugin.dispatch(effEditOpen) != 1) return;
        auto* effect = static_cast<AudioEffect*>(plugin.aeffect().object);
        auto* editor = dynamic_cast<PluginGUIEditor*>(effect->getEditor());
        frame = editor ? editor->getFrame() : nullptr;
    }
    ~OffscreenEditorWindow() override { plugin.dispatch(effEditClose); }
    bool ok() const { return frame != nullptr; }

    void run(int) override { plugin.dispatch(effEditIdle); }
    // Window pixels reach the frame as a backend passes them on.
    void press(int x, int y) override {
        last = frame->toFrame(CPoint(x, y));
        CPoint p = last;
        frame->onMouseDown(p, kLButton);
    }
    void move(int x, int y) override {
        last = frame->toFrame(CPoint(x, y));
        CPoint p = last;
        frame->onMouseMoved(p, kLButton);
    }
    void release(int x, int y) override {
        CPoint p = frame->toFrame(CPoint(x, y));
        frame->onMouseUp(p, kLButton);
    }
    void wheel(int x, int y, int notches) override {
        frame->onWheel(frame->toFrame(CPoint(x, y)), static_cast<float>(notches), 0);
    }
    // What a backend does when the mouse is taken: a release where it was.
    void loseMouse() override {
        CPoint p = last;
        frame->onMouseUp(p, kLButton);
    }
    bool capture(Picture& picture) override {
        picture = pictureOf(frame->getBackBuffer());
        return true;
    }
    bool capturePopup(Picture& picture) override {
        const CPopupMenu* popup = frame->getOpenPopup();
        if (!popup) return false;
        const CRect& r = popup->getLevel(0).rect;
        const int zoom = popup->getZoom();
        CDrawContext pixels(toPixels(r.width(), zoom), toPixels(r.height(), zoom), zoom);
        popup->drawLevel(0, pixels);
        picture = pictureOf(pixels);
        return true;
    }
    void pressInPopup(int x, int y) override {
        if (const CPopupMenu* popup = frame->getOpenPopup()) {
            const CRect& r = popup->getLevel(popup->getLevelCount() - 1).rect;
            const int zoom = popup->getZoom();
            frame->popupMouseDown(CPoint(r.left + toUnits(x, zoom), r.top + toUnits(y, zoom)));
        }
    }

private:
    const Instance& plugin;
    CFrame* frame = nullptr;
    CPoint last;  // of the last press or move, frame coordinates
};

}  // namespace

std::unique_ptr<EditorWindow> openEditorWindow(const Instance& plugin, std::string& error) {
    auto window = std::make_unique<OffscreenEditorWindow>(plugin);
    if (window->ok()) return window;
    error = "the editor opened no frame";
    return nullptr;
}

AEffect* VSTCALLBACK builtInPlugin(audioMasterCallback audioMaster) {
    return createPlugin(audioMaster, &createTarvikEditor);
}
