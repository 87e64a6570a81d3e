#include "ClapPanel.h"

#include <cmath>
#include <cstring>

#include "ClapSynth.h"
#include "LinkedPanel.h"
#include "PanelWindowApi.h"

namespace clapface {

ClapPanel::ClapPanel(ClapSynth& synth, Instrument& instrument)
    : synth(synth), panel(std::make_unique<LinkedPanel>(instrument)) {}

ClapPanel::~ClapPanel() { destroy(); }

bool ClapPanel::isApiSupported(const char* api, bool floating) {
    return api != nullptr && !floating && std::strcmp(api, kPanelWindowApi) == 0;
}

bool ClapPanel::create(const char* api, bool floating) {
    if (isCreated || !isApiSupported(api, floating)) return false;
    const auto* timers = synth.hostExtension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    if (timers == nullptr || timers->register_timer == nullptr ||
        !timers->register_timer(synth.host(), kTimerPeriodMs, &timerId))
        return false;
    timerRegistered = true;
    isCreated = true;
    return true;
}

void ClapPanel::unregister() {
    if (registeredFd >= 0) {
        const auto* fds = synth.hostExtension<clap_host_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
        if (fds != nullptr) fds->unregister_fd(synth.host(), registeredFd);
        registeredFd = -1;
    }
    if (timerRegistered) {
        const auto* timers = synth.hostExtension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        if (timers != nullptr) timers->unregister_timer(synth.host(), timerId);
        timerRegistered = false;
    }
}

void ClapPanel::destroy() {
    if (!isCreated) return;
    unregister();
    if (isOpen) panel->close();
    isOpen = false;
    isCreated = false;
}

bool ClapPanel::setScale(double scale) {
    if (!isCreated || !std::isfinite(scale) || scale <= 0.0) return false;
    panel->setHostScale(static_cast<int>(std::lround(scale * 100.0)));
    return true;
}

bool ClapPanel::getSize(uint32_t& width, uint32_t& height) {
    if (!isCreated) return false;
    const VSTGUI::CRect& rect = panel->getRect();
    width = static_cast<uint32_t>(rect.width());
    height = static_cast<uint32_t>(rect.height());
    return true;
}

bool ClapPanel::adjustSize(uint32_t& width, uint32_t& height) { return getSize(width, height); }

bool ClapPanel::setSize(uint32_t width, uint32_t height) {
    uint32_t w = 0, h = 0;
    return getSize(w, h) && w == width && h == height;
}

bool ClapPanel::setParent(const clap_window_t* window) {
    if (!isCreated || isOpen || window == nullptr || window->api == nullptr ||
        std::strcmp(window->api, kPanelWindowApi) != 0 || window->ptr == nullptr)
        return false;
    isOpen = panel->open(window->ptr);
    if (!isOpen) return false;
    const auto* fds = synth.hostExtension<clap_host_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    const int fd = panel->getFrame() != nullptr ? panel->getFrame()->eventDescriptor() : -1;
    if (fds != nullptr && fd >= 0 &&
        fds->register_fd(synth.host(), fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
        registeredFd = fd;
    return true;
}

bool ClapPanel::show() { return isOpen; }

bool ClapPanel::hide() { return isOpen; }

void ClapPanel::onTimer(clap_id timer) {
    if (isOpen && timerRegistered && timer == timerId) panel->idle();
}

void ClapPanel::onFd(int fd, clap_posix_fd_flags_t flags) {
    (void)flags;
    if (isOpen && fd == registeredFd) panel->idle();
}

bool ClapPanel::requestSize(int32_t width, int32_t height) {
    if (!isOpen || width <= 0 || height <= 0) return false;
    const auto* gui = synth.hostExtension<clap_host_gui_t>(CLAP_EXT_GUI);
    return gui != nullptr && gui->request_resize != nullptr &&
           gui->request_resize(synth.host(), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

}  // namespace clapface
