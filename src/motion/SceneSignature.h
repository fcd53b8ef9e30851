#pragma once
// Scene Snap's rule for "the content changed": a tiny colour signature of each grab and
// the score between two of them.
#include <QImage>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// 16 × 9 pixels, 8-bit red, green, blue, alpha (premultiplied) per pixel: 576 bytes.
using SceneSignature = std::vector<uint8_t>;

constexpr int SCENE_SIGNATURE_WIDTH = 16;
constexpr int SCENE_SIGNATURE_HEIGHT = 9;
// A change counts only above this score (strictly).
constexpr double SCENE_CHANGE_THRESHOLD = 0.3;
// Saves lie more than this apart (strictly).
constexpr std::chrono::milliseconds SCENE_SAVE_SPACING{2500};
// Scenes one watch saves at most.
constexpr int SCENE_CAP = 200;
// Failed grabs in a row that end a watch.
constexpr int SCENE_FAILED_GRABS_LIMIT = 3;

// The image drawn whole into 16 × 9 pixels with low interpolation; none for a null
// image.
std::optional<SceneSignature> sceneSignature(const QImage& image);

// The mean absolute difference of all bytes (alpha included) over their range, from 0
// to 1; 0 for signatures of different lengths or none.
double sceneChangeScore(const SceneSignature& previous, const SceneSignature& next);

// One watch's memory between polls, and what each poll does with it.
class SceneSnapWatch {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        keepWatching, // nothing to save
        save,         // a new scene: save the grab
        stopFailed,   // too many failed grabs in a row
    };

    // A poll whose grab or signature failed.
    Outcome grabFailed();
    // A poll with a signature, at `now`. The first one of a watch only remembers it.
    Outcome grabbed(const SceneSignature& signature, Clock::time_point now);

  private:
    std::optional<SceneSignature> previous_;
    std::optional<Clock::time_point> lastSave_;
    int failedGrabs_ = 0;
};
