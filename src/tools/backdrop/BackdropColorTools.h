#pragma once
// The backdrop colour tools: "Auto Backdrop from Last Capture" and "Pick Color from
// Screen…" (also the bar's backdrop swatch). Each ends in a custom backdrop colour
// made the live style's, and a status line. Main thread.
#include "core/CommandTable.h"
#include "style/StyleConfig.h"
#include "tools/backdrop/ColorSampler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

struct FeatureContext;

class BackdropColorTools : public QObject {
    Q_OBJECT
  public:
    explicit BackdropColorTools(FeatureContext& context, QObject* parent = nullptr);
    ~BackdropColorTools() override;

    // Sets the custom backdrop from the centre of the last capture's image.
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
    // Makes `color` (opaque) the live style's custom backdrop.
    void setCustomBackdrop(const RGBColor& color);

    FeatureContext& context_;
    QPointer<ColorSampler> sampler_;
};
