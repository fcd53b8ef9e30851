#pragma once
// The multi-phone stage: the same capture framed as three phone models side by side,
// each titled underneath, on the dark default gradient. Pure and reentrant; geometry in
// canvas pixels, origin bottom left, y up.
#include "style/StyleConfig.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Left to right.
inline constexpr std::array<ModelPreset, 3> STAGE_MODELS{ModelPreset::iphone15, ModelPreset::iphone17,
                                                         ModelPreset::iphoneAir};

// The style each model is rendered with: the live style with that model, no backdrop
// and the canvas that follows the phone.
StyleConfig stageRenderStyle(StyleConfig style, ModelPreset model);

struct StageLayout {
    int margin = 0;
    int gap = 0;
    int labelBand = 0;
    int width = 0;
    int height = 0;
    double titlePoints = 0;
    std::vector<QRectF> phones; // in the order of the renders
    double titleBaselineY = 0;  // lower edge of every title's line box
};

// Tops aligned one margin below the top edge, each render at its own pixel size.
StageLayout stageLayout(const std::vector<QSize>& renders);

struct StageRender {
    QImage image;
    QString title;
};

// The stage; none when the canvas cannot be made (beyond the image limits).
std::optional<QImage> drawMultiPhoneStage(const std::vector<StageRender>& renders);
