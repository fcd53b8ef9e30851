#pragma once
// The backdrop colour tools: "Auto Backdrop from Last Capture" and "Pick Color from
// Screen…" (also the bar's backdrop swatch). Each ends in a custom backdrop colour
// handed to the application, and a status line. Main thread.
#include "core/CommandTable.h"
#include "style/StyleConfig.h"
#include "tools/backdrop/ColorSampler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

struct FeatureContext;

// What the colour tools need of the application.
struct BackdropColorServices {
    // The status flash.
    std::function<void(const QString& message)> flash;
    // Makes `color` (opaque) the style's custom backdrop, stores the style and brings
    // the style controls up to date.
    std::function<void(const RGBColor& color)> setCustomBackdrop;
    // The frame window in front as the active window; may be empty.
    std::function<void()> bringFrameToFront;
    // The image "Auto Backdrop from Last Capture" samples (lastOutputURL); may be empty.
    std::function<std::optional<QString>()> lastCapture;
};

// The tools' services from the controller's: the colour becomes the live style's custom
// backdrop through its one way of changing the style.
BackdropColorServices backdropColorServices(FeatureContext& context);

class BackdropColorTools : public QObject {
    Q_OBJECT
  public:
    explicit BackdropColorTools(BackdropColorServices services, QObject* parent = nullptr);
    explicit BackdropColorTools(FeatureContext& context, QObject* parent = nullptr);
    ~BackdropColorTools() override;

    // Sets the custom backdrop from the centre of the image at `lastCapture`.
    void autoBackdropFromLastCapture(const std::optional<QString>& lastCapture);
    // The same on the services' last capture.
    void autoBackdropFromLastCapture();
    // Shows the colour sampler; its pick becomes the custom backdrop. Nothing while one
    // is already shown.
    void pickColorFromScreen();
    // The sampler's answer: a colour, or none when cancelled.
    void colorSamplerFinished(std::optional<RGBColor> picked);

    // The sampler while it is shown; null otherwise.
    ColorSampler* colorSampler() const { return sampler_; }

    // Puts "Auto Backdrop from Last Capture" and "Pick Color from Screen…" into the
    // menu's table.
    void registerCommands(CommandTable& table);

  private:
    BackdropColorServices services_;
    QPointer<ColorSampler> sampler_;
};
