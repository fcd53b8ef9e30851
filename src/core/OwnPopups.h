#pragma once
// Where this program's own pop-ups (menus, pop-up lists, tool tips) stand on the screen
// and since when, so that whatever grabs the screen can leave out what shows one of them.
// The shell reports each pop-up as it is shown, moved and hidden, on the main thread;
// grabs ask on any thread.
#include <QRect>

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

class OwnPopups {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a hidden pop-up still counts. Without a compositor its pixels stay on the
    // screen until the window under it has drawn itself again.
    static constexpr std::chrono::milliseconds LINGER{300};

    // `popup` names one pop-up; `pixels` is where it stands, in X pixels of the root
    // window. Shown again while shown, it has moved: its old place counts as left now.
    void shown(const void* popup, const QRect& pixels, Clock::time_point at = Clock::now());
    void hidden(const void* popup, Clock::time_point at = Clock::now());

    // Whether one of our pop-ups stood over some of `pixels` at any moment from `since`
    // until now, its lingering included.
    bool covered(const QRect& pixels, Clock::time_point since) const;
    bool coveredNow(const QRect& pixels) const { return covered(pixels, Clock::now()); }

  private:
    struct Cover {
        const void* popup;
        QRect pixels;
        std::optional<Clock::time_point> until; // none while shown
    };
    void leave(const void* popup, Clock::time_point at);

    mutable std::mutex mutex_;
    std::vector<Cover> covers_;
};
