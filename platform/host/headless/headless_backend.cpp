// The backend's construction and end, the desktop, its depths and the clock.
#include "headless_state.h"

namespace host::headless {

// Copies the config into the state, then paints the desktop picture. No lock is needed, since no
// other thread can know the object yet.
Backend::Backend(const Config& config) : s_(std::make_unique<State>()) {
    s_->desktop = {config.width, config.height, config.bitsPerPixel};
    s_->accepted = config.acceptedDepths;
    s_->clock = config.clock;
    s_->checkPresents = config.checkPresents;
    s_->comparisonPays = config.comparisonPays;
    // Comes after desktop is set, because Resample takes the picture's size and depth from it. A
    // null function gives the gradient.
    s_->Resample(config.desktop);
}

Backend::~Backend() {
    // Whoever still waits for a task gets a "did not run".
    std::lock_guard<std::mutex> lock(s_->mutex);
    for (auto& t : s_->tasks) t->stage = Task::Stage::Dropped;
    s_->tasks.clear();
    s_->changed.notify_all();
}

// ---------------------------------------------------------------- desktop

void Backend::SetDesktopImage(std::function<uint32_t(int x, int y)> colorref) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // The function is called once per pixel with the mutex held, so it must not call back into the
    // backend.
    s_->Resample(colorref);
}

// Takes the image's size but keeps the desktop's depth, and queues no DisplayChanged event.
// InjectDisplayChange is the call that tells the program.
void Backend::SetDesktopImage(const px::Buffer& image) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->desktop.width = image.width;
    s_->desktop.height = image.height;
    s_->desktopImage.Reset(image.width, image.height, px::FormatForBits(s_->desktop.bitsPerPixel));
    px::Copy(s_->desktopImage.view(), 0, 0, image, 0, 0, image.width, image.height);
}

void Backend::SetAcceptedDepths(std::vector<int> depths) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->accepted = std::move(depths);
}

std::vector<int> Backend::DepthQueries() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->depthQueries;
}

Desktop Backend::GetDesktop() {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->desktop;
}

bool Backend::AcceptsFullscreenDepth(int bitsPerPixel) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // Noted before the answer is known, so refused depths are listed too.
    s_->depthQueries.push_back(bitsPerPixel);
    return std::find(s_->accepted.begin(), s_->accepted.end(), bitsPerPixel) != s_->accepted.end();
}

const px::Buffer* Backend::CaptureDesktop() {
    std::lock_guard<std::mutex> lock(s_->mutex);
    const px::Buffer& src = s_->desktopImage.view();
    // The caller gets a copy, so a later change of the desktop picture leaves it alone. The next
    // capture reuses the same buffer and overwrites it.
    s_->captured.Reset(src.width, src.height, src.format);
    px::Copy(s_->captured.view(), 0, 0, src, 0, 0, src.width, src.height);
    return &s_->captured.view();
}

uint32_t Backend::NowMs() {
    // Read without the lock: clock and start are not changed after construction.
    if (s_->clock) return s_->clock();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_->start).count());
}

// ---------------------------------------------------------------- installation

Backend* Install(const Config& config) {
    auto backend = std::make_unique<Backend>(config);
    Backend* raw = backend.get();
    host::Install(std::move(backend));
    return raw;
}

Backend* Current() {
    if (!host::Installed()) return nullptr;
    // The cast gives null when the installed host is of another type.
    return dynamic_cast<Backend*>(&host::Get());
}

}  // namespace host::headless
