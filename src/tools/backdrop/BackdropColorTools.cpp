/*
 * Turns a colour, worked out from the last capture or picked on the screen, into the live style's
 * custom backdrop, and flashes a message on the outcome. Both routes meet in setCustomBackdrop.
 * Picking is asynchronous: pickColorFromScreen starts a ColorSampler, and its finished signal
 * brings the answer to colorSamplerFinished. sampler_ is set between the two and bars a second
 * pick meanwhile.
 */
#include "tools/backdrop/BackdropColorTools.h"

#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/StyleControl.h"
#include "platform/ImageFile.h"
#include "tools/backdrop/AutoBackdrop.h"
#include "tools/backdrop/ColorSampler.h"

BackdropColorTools::BackdropColorTools(FeatureContext& context, QObject* parent)
    : QObject(parent)
    , context_(context) {}

BackdropColorTools::~BackdropColorTools() {
    // The sampler is created without a parent, so it is deleted here. The QPointer reads null once
    // the sampler is gone, and deleting null does nothing.
    delete sampler_.data();
}

void BackdropColorTools::setCustomBackdrop(const RGBColor& color) {
    StyleConfig changed = context_.style;
    changed.customBackdropColor = color;
    changed.backdrop = Backdrop::custom;
    context_.styleControl.changeStyle(changed);
}

void BackdropColorTools::autoBackdropFromLastCapture() {
    const std::optional<QString>& lastCapture = context_.lastCapture.lastOutputURL;
    const std::optional<QImage> image = lastCapture ? readImageFile(*lastCapture) : std::nullopt;
    // No capture yet, a file that gives no image and a null image all end in the same message.
    if (!image || image->isNull()) {
        context_.frameWindow.flash(NOTHING_TO_SAMPLE_MESSAGE);
        return;
    }
    const std::optional<RGBColor> average = averageSampleColor(*image);
    if (!average) {
        context_.frameWindow.flash(COULD_NOT_SAMPLE_MESSAGE);
        return;
    }
    const RGBColor backdrop = contrastBackdropColor(*average);
    setCustomBackdrop(backdrop);
    context_.frameWindow.flash(autoBackdropMessage(backdrop));
}

void BackdropColorTools::registerCommands(CommandTable& table) {
    table.add(MenuRow::autoBackdropFromLastCapture,
              {.title = QStringLiteral("Auto Backdrop from Last Capture"),
               .handler = [this](QAction*) { autoBackdropFromLastCapture(); }});
    table.add(MenuRow::pickColorFromScreen, {.title = QStringLiteral("Pick Color from Screen…"),
                                             .handler = [this](QAction*) { pickColorFromScreen(); }});
}

void BackdropColorTools::pickColorFromScreen() {
    if (sampler_) return;
    sampler_ = new ColorSampler;
    connect(sampler_, &ColorSampler::finished, this, &BackdropColorTools::colorSamplerFinished);
    sampler_->start();
}

void BackdropColorTools::colorSamplerFinished(std::optional<RGBColor> picked) {
    if (sampler_) {
        // This slot runs inside the sampler's own signal, so the deletion waits for the event
        // loop. Clearing the pointer at once lets a new pick start before then.
        sampler_->deleteLater();
        sampler_ = nullptr;
    }
    if (!picked) {
        context_.frameWindow.flash(COLOR_PICK_CANCELLED_MESSAGE);
        return;
    }
    const RGBColor opaque{picked->red, picked->green, picked->blue, 1};
    setCustomBackdrop(opaque);
    context_.frameWindow.bringFrameToFront();
    context_.frameWindow.flash(pickedBackdropMessage(opaque));
}

#include "moc_BackdropColorTools.cpp"
