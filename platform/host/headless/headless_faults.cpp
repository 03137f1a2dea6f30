// Injected faults, and the message boxes the layer showed.
#include "headless_state.h"

namespace host::headless {

// ---------------------------------------------------------------- faults

void Backend::FailNext(Fault fault, int skip) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    int f = static_cast<int>(fault);
    // Stores an absolute call number: after 3 calls, a skip of 2 stores 6, so calls 4 and 5 pass
    // and the 6th fails. A negative skip counts as 0.
    s_->failAt[f].insert(s_->calls[f] + std::max(skip, 0) + 1);
}

void Backend::FailAlways(Fault fault, bool on) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->failAlways[static_cast<int>(fault)] = on;
}

int Backend::Calls(Fault fault) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->calls[static_cast<int>(fault)];
}

int Backend::Failures(Fault fault) const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->failures[static_cast<int>(fault)];
}

// Counts the call and decides whether it fails. A value outside the Fault range is neither counted
// nor failed, which keeps the array indexes valid.
bool Backend::ShouldFail(Fault fault) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    int f = static_cast<int>(fault);
    if (f < 0 || f >= static_cast<int>(Fault::Count)) return false;
    int n = ++s_->calls[f];
    bool fail = s_->failAlways[f];
    auto it = s_->failAt[f].find(n);
    if (it != s_->failAt[f].end()) {
        // A numbered failure is used up here, even while failAlways is on. The call then still
        // counts as one failure.
        s_->failAt[f].erase(it);
        fail = true;
    }
    if (fail) ++s_->failures[f];
    return fail;
}

// ---------------------------------------------------------------- message boxes

void Backend::NoteMessageBox(WindowId id, const char* caption, const char* text) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // A null pointer is stored as an empty string, since a std::string cannot be built from null.
    s_->boxes.push_back({id, caption ? caption : "", text ? text : ""});
    s_->changed.notify_all();
}

std::vector<MessageBoxInfo> Backend::MessageBoxes() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->boxes;
}

std::optional<MessageBoxInfo> Backend::WaitForMessageBox(int timeoutMs) {
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return s_->boxes.size() > s_->boxesReturned; }))
        return std::nullopt;
    // boxesReturned is the index of the next box to give out. Boxes stay in the list, so
    // MessageBoxes still shows them all, and two boxes noted earlier are returned by two calls
    // without waiting.
    return s_->boxes[s_->boxesReturned++];
}

}  // namespace host::headless
