#include "platform/Sound.h"

#include <QThreadPool>

#include <canberra.h>

#include <atomic>

namespace {

// One worker owns the canberra context: opening it may wait on the sound server, and
// that wait must never reach the main thread. A sound asked for while another is
// still being started is dropped rather than queued up.
class CanberraSound : public Sound {
  public:
    CanberraSound() { pool_.setMaxThreadCount(1); }
    ~CanberraSound() override {
        pool_.waitForDone();
        if (context_) ca_context_destroy(context_);
    }

    void play(const QString& name) override {
        const auto eventId = soundEventId(name);
        if (!eventId || starting_.exchange(true)) return;
        pool_.start([this, id = eventId->toUtf8()] {
            if (!context_ && ca_context_create(&context_) == CA_SUCCESS) {
                // Through the desktop's sound server only: without one the sound is
                // silently skipped, where a fall-back to the raw ALSA device would
                // write its errors to the terminal on every capture.
                ca_context_set_driver(context_, "pulse");
                ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Caselume",
                                        CA_PROP_APPLICATION_ID, "caselume", nullptr);
            }
            if (context_)
                ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_CANBERRA_CACHE_CONTROL,
                                "permanent", nullptr);
            starting_ = false;
        });
    }

  private:
    QThreadPool pool_;
    ca_context* context_ = nullptr; // touched only on the pool's thread, and after it is done
    std::atomic<bool> starting_{false};
};

} // namespace

std::optional<QString> soundEventId(const QString& name) {
    if (name == QLatin1String("Glass")) return QStringLiteral("screen-capture");
    return std::nullopt;
}

std::unique_ptr<Sound> createSound() {
    return std::make_unique<CanberraSound>();
}
