/*
 * Shrinks each grab to a tiny colour signature, scores how far two of them differ, and lets a
 * watch decide from that score and the time since its last save whether a poll saves, waits or
 * gives up.
 */
#include "motion/SceneSignature.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>

std::optional<SceneSignature> sceneSignature(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QImage small(SCENE_SIGNATURE_WIDTH, SCENE_SIGNATURE_HEIGHT, QImage::Format_RGBA8888_Premultiplied);
    if (small.isNull()) return std::nullopt;
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(0, 0, SCENE_SIGNATURE_WIDTH, SCENE_SIGNATURE_HEIGHT), image,
                          QRectF(image.rect()));
    }
    SceneSignature signature(size_t(SCENE_SIGNATURE_WIDTH) * SCENE_SIGNATURE_HEIGHT * 4);
    // Copied line by line, since image lines may carry padding that must stay out of the
    // signature.
    for (int y = 0; y < SCENE_SIGNATURE_HEIGHT; ++y)
        std::memcpy(signature.data() + size_t(y) * SCENE_SIGNATURE_WIDTH * 4, small.constScanLine(y),
                    size_t(SCENE_SIGNATURE_WIDTH) * 4);
    return signature;
}

double sceneChangeScore(const SceneSignature& previous, const SceneSignature& next) {
    if (previous.empty() || previous.size() != next.size()) return 0;
    long long sum = 0;
    for (size_t i = 0; i < previous.size(); ++i)
        sum += std::abs(int(previous[i]) - int(next[i]));
    // From opaque white to opaque black, red, green and blue differ by 255 and alpha by 0, so the
    // score is 0.75.
    return double(sum) / (double(previous.size()) * 255.0);
}

SceneSnapWatch::Outcome SceneSnapWatch::grabFailed() {
    return ++failedGrabs_ >= SCENE_FAILED_GRABS_LIMIT ? Outcome::stopFailed : Outcome::keepWatching;
}

SceneSnapWatch::Outcome SceneSnapWatch::grabbed(const SceneSignature& signature, Clock::time_point now) {
    failedGrabs_ = 0;
    Outcome outcome = Outcome::keepWatching;
    if (previous_ && sceneChangeScore(*previous_, signature) > SCENE_CHANGE_THRESHOLD &&
        (!lastSave_ || now - *lastSave_ > SCENE_SAVE_SPACING)) {
        lastSave_ = now;
        outcome = Outcome::save;
    }
    // Remembered even when the spacing held a save back: a change 2 seconds after a save that then
    // stays put is not saved later.
    previous_ = signature;
    return outcome;
}
