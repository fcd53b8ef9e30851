#include "tools/backdrop/BackdropColorTools.h"

#include "platform/ImageFile.h"
#include "tools/backdrop/AutoBackdrop.h"
#include "tools/backdrop/ColorSampler.h"

BackdropColorTools::BackdropColorTools(BackdropColorServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {}

BackdropColorTools::~BackdropColorTools() {
    delete sampler_.data();
}

void BackdropColorTools::autoBackdropFromLastCapture(const std::optional<QString>& lastCapture) {
    const std::optional<QImage> image = lastCapture ? readImageFile(*lastCapture) : std::nullopt;
    if (!image || image->isNull()) {
        if (services_.flash) services_.flash(NOTHING_TO_SAMPLE_MESSAGE);
        return;
    }
    const std::optional<RGBColor> average = averageSampleColor(*image);
    if (!average) {
        if (services_.flash) services_.flash(COULD_NOT_SAMPLE_MESSAGE);
        return;
    }
    const RGBColor backdrop = contrastBackdropColor(*average);
    if (services_.setCustomBackdrop) services_.setCustomBackdrop(backdrop);
    if (services_.flash) services_.flash(autoBackdropMessage(backdrop));
}

void BackdropColorTools::pickColorFromScreen() {
    if (sampler_) return;
    sampler_ = new ColorSampler([self = QPointer<BackdropColorTools>(this)](std::optional<RGBColor> picked) {
        if (self) self->colorSamplerFinished(picked);
    });
    sampler_->start();
}

void BackdropColorTools::colorSamplerFinished(std::optional<RGBColor> picked) {
    if (sampler_) {
        sampler_->deleteLater();
        sampler_ = nullptr;
    }
    if (!picked) {
        if (services_.flash) services_.flash(COLOR_PICK_CANCELLED_MESSAGE);
        return;
    }
    const RGBColor opaque{picked->red, picked->green, picked->blue, 1};
    if (services_.setCustomBackdrop) services_.setCustomBackdrop(opaque);
    if (services_.bringFrameToFront) services_.bringFrameToFront();
    if (services_.flash) services_.flash(pickedBackdropMessage(opaque));
}

#include "moc_BackdropColorTools.cpp"
