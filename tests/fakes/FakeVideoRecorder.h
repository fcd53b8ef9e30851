#pragma once
// A recorder that records nothing: the test decides whether it is ready and when and how
// its stop completes, and sends its signals.
#include "motion/VideoRecorder.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class FakeVideoRecorder : public VideoRecorder {
  public:
    struct Control {
        bool ready = true;
        int starts = 0;
        std::atomic<int> stops = 0;
        Completion completion;
        std::atomic<bool> completed = false;
        bool destroyed = false;
        FakeVideoRecorder* recorder = nullptr;

        // Sent as the real recorder sends them: the start failure on the main thread, the
        // stream's stop from any thread.
        void startFailed() { emit recorder->startFailed(); }
        void streamStopped() { emit recorder->streamStopped(); }

        // Finishes the stop as the real recorder would, from any thread.
        void complete(std::optional<QString> movie, std::optional<QString> error) {
            if (completion) completion(movie, error);
            completed = true;
        }
    };

    explicit FakeVideoRecorder(std::shared_ptr<Control> control)
        : control_(std::move(control)) {
        control_->recorder = this;
    }
    ~FakeVideoRecorder() override {
        control_->destroyed = true;
        control_->recorder = nullptr;
    }

    void start() override { ++control_->starts; }
    bool isReady() const override { return control_->ready && control_->starts > 0; }
    void stop(Completion completion) override {
        control_->completion = std::move(completion);
        ++control_->stops;
    }
    bool waitUntilStopped(std::chrono::milliseconds timeout) override {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!control_->completed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return control_->completed;
    }

  private:
    std::shared_ptr<Control> control_;
};

// Makes fake recorders and keeps what each was made for; `nextReady` decides whether the
// next one becomes ready.
class FakeVideoRecorderFactory : public VideoRecorderFactory {
  public:
    std::unique_ptr<VideoRecorder> createRecorder(const RecordingArea& area, const StyleConfig&,
                                                  const QString& moviePath) override {
        areas.push_back(area);
        moviePaths << moviePath;
        recorders.push_back(std::make_shared<FakeVideoRecorder::Control>());
        recorders.back()->ready = nextReady;
        return std::make_unique<FakeVideoRecorder>(recorders.back());
    }

    bool nextReady = true;
    std::vector<RecordingArea> areas;
    QStringList moviePaths;
    std::vector<std::shared_ptr<FakeVideoRecorder::Control>> recorders;
};
