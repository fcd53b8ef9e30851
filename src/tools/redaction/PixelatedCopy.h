#pragma once
// The pixelated copies that auto-redaction and face blur write beside the last capture,
// and the texts they report. Pure; any thread.
#include "tools/redaction/RedactionBoxes.h"

#include <QImage>
#include <QRectF>
#include <QString>

// `image` with each box pixelated in place: its pixels replaced by square cells
// (never blended), later boxes over earlier ones. A box that cannot be pixelated is
// filled opaque black instead, so no box is ever left readable. `hidden` receives how
// many boxes covered any pixel. The copy has the image's size.
QImage pixelatedImage(const QImage& image, const std::vector<PixelationBox>& boxes, int* hidden = nullptr);

// Beside `capturePath`: its name without the extension, `suffix` and ".png".
QString pixelatedCopyPath(const QString& capturePath, const QString& suffix);

// A face box from the detector's box in image pixels (origin top left): widened by a
// fifth of the face's size on every side, cut at the image's edges, rounded outward to
// whole pixels. Cells are at least an eighth of the face's width.
PixelationBox faceBox(const QRect& face, const QSize& imageSize);
// The same widening in the face's normalised box (0 to 1, origin bottom left), as
// pixels with the origin bottom left, not rounded.
QRectF faceBoxFromNormalised(const QRectF& face, const QSize& imageSize);

namespace redactionText {
inline const QString REDACT_NOTHING = QStringLiteral("Nothing to redact yet — save a capture first");
inline const QString BLUR_NOTHING = QStringLiteral("Nothing to blur yet — save a capture first");
inline const QString READ_FAILED = QStringLiteral("Could not read text");
inline const QString DETECT_FAILED = QStringLiteral("Could not detect faces");
inline const QString NO_MATCHES = QStringLiteral("No matches found — check manually before sharing");
inline const QString NO_FACES = QStringLiteral("No faces found — check manually before sharing");
inline const QString REDACT_FAILED = QStringLiteral("Redact failed");
inline const QString FACE_BLUR_FAILED = QStringLiteral("Face blur failed");
inline const QString REDACTED_SUFFIX = QStringLiteral("-redacted");
inline const QString FACES_BLURRED_SUFFIX = QStringLiteral("-faces-blurred");

// "Redacted 1 item ✓", "Redacted 2 items ✓".
QString redacted(int count);
// "Blurred 1 face ✓", "Blurred 2 faces ✓".
QString blurred(int count);
} // namespace redactionText
