#include "tools/backdrop/BackdropColorTools.h"

#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/StyleControl.h"
#include "platform/ImageFile.h"
#include "tools/backdrop/AutoBackdrop.h"
#include "tools/backdrop/ColorSampler.h"

BackdropColorServices backdropColorServices(FeatureContext& context) {
    BackdropColorServices services;
    services.flash = [&frame = context.frameWindow](const QString& message) { frame.flash(message); };
    services.setCustomBackdrop = [&context](const RGBColor& color) {
        StyleConfig changed = context.style;
        changed.customBackdropColor = color;
        changed.backdrop = Backdrop::custom;
        context.styleControl.changeStyle(changed);
    };
    FrameWindowControl& frameWindow = context.frameWindow;
    services.bringFrameToFront = [&frameWindow] { frameWindow.bringFrameToFront(); };
    LastCapture& lastCapture = context.lastCapture;
    services.lastCapture = [&lastCapture] { return lastCapture.lastOutputURL; };
    return services;
}

BackdropColorTools::BackdropColorTools(FeatureContext& context, QObject* parent)
    : BackdropColorTools(backdropColorServices(context), parent) {}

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

void BackdropColorTools::autoBackdropFromLastCapture() {
    autoBackdropFromLastCapture(services_.lastCapture ? services_.lastCapture() : std::nullopt);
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
