#pragma once
// The backdrop colour tools: "Auto Backdrop from Last Capture" and "Pick Color from
// Screen…" (also the bar's backdrop swatch). Each ends in a custom backdrop colour
// handed to the application, and a status line. Main thread.
#include "style/StyleConfig.h"
#include "tools/backdrop/ColorSampler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>


// What the colour tools need of the application.
struct BackdropColorServices {
    // The status flash.
    std::function<void(const QString& message)> flash;
    // Makes `color` (opaque) the style's custom backdrop, stores the style and brings
    // the style controls up to date.
    std::function<void(const RGBColor& color)> setCustomBackdrop;
    // The frame window in front as the active window; may be empty.
    std::function<void()> bringFrameToFront;
};

class BackdropColorTools : public QObject {
    Q_OBJECT
  public:
    explicit BackdropColorTools(BackdropColorServices services, QObject* parent = nullptr);
    ~BackdropColorTools() override;

    // Sets the custom backdrop from the centre of the image at `lastCapture`.
    void autoBackdropFromLastCapture(const std::optional<QString>& lastCapture);
    // Shows the colour sampler; its pick becomes the custom backdrop. Nothing while one
    // is already shown.
    void pickColorFromScreen();
    // The sampler's answer: a colour, or none when cancelled.
    void colorSamplerFinished(std::optional<RGBColor> picked);

    // The sampler while it is shown; null otherwise.
    ColorSampler* colorSampler() const { return sampler_; }

  private:
    BackdropColorServices services_;
    QPointer<ColorSampler> sampler_;
};
