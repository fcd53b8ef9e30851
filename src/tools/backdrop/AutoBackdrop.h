#pragma once
// Auto backdrop: a backdrop colour that sets off the centre of a finished capture.
// Colour components are 0 to 1. Pure functions.
#include "style/StyleConfig.h"

#include <QImage>
#include <QString>

#include <optional>

// The average colour of a grid over the central 60 % of the image, every 8th pixel of
// every 8th row (rows counted from the top), leaving out fully transparent pixels: a
// framed mockup's transparent canvas says nothing of its content. None when no sample
// is left, as for any image 1 pixel wide or high.
std::optional<RGBColor> averageSampleColor(const QImage& image);

// BT.709 luma of a colour.
double luminance(const RGBColor& color);

// Darker for a light average (luminance above 0.55), lighter otherwise; alpha 1.
RGBColor contrastBackdropColor(const RGBColor& average);

// "Auto backdrop #RRGGBB", each component times 255 cut toward zero.
QString autoBackdropMessage(const RGBColor& color);

inline const QString NOTHING_TO_SAMPLE_MESSAGE = QStringLiteral("Nothing to sample yet — save a capture first");
inline const QString COULD_NOT_SAMPLE_MESSAGE = QStringLiteral("Could not sample that capture");
inline const QString COLOR_PICK_CANCELLED_MESSAGE = QStringLiteral("Color pick cancelled");
// "Backdrop #RRGGBB" for a picked colour, components rounded.
QString pickedBackdropMessage(const RGBColor& color);
