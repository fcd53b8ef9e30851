/*
 * Keeps a mutex-guarded list of covers: showing or hiding a pop-up ends its open cover, and
 * covered() tests a rectangle against open and recently ended ones.
 */
#include "core/OwnPopups.h"

namespace {

// Covers that ended this long ago answer no question still asked: a grab takes far less.
constexpr std::chrono::seconds FORGET_AFTER{10};

} // namespace

void OwnPopups::shown(const void* popup, const QRect& pixels, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    leave(popup, at);
    covers_.push_back({popup, pixels, std::nullopt});
}

void OwnPopups::hidden(const void* popup, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    leave(popup, at);
}

// Expects mutex_ to be held by the caller.
void OwnPopups::leave(const void* popup, Clock::time_point at) {
    for (Cover& cover : covers_)
        if (cover.popup == popup && !cover.until) cover.until = at + LINGER;
    // A pop-up hidden at t has `until` t + 0.3 s, so its cover goes at the first shown or hidden
    // call later than t + 10.3 s.
    std::erase_if(covers_,
                  [at](const Cover& cover) { return cover.until && *cover.until + FORGET_AFTER < at; });
}

bool OwnPopups::covered(const QRect& pixels, Clock::time_point since) const {
    std::lock_guard lock(mutex_);
    for (const Cover& cover : covers_)
        if (cover.pixels.intersects(pixels) && (!cover.until || *cover.until >= since)) return true;
    return false;
}
