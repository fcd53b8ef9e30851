#pragma once
// "Auto-Blur Faces in Last Capture… (UNPROVEN)": pixelates the faces of the last capture
// into "<name>-faces-blurred.png" beside it. Main thread.
#include "core/Layout.h"
#include "platform/FaceDetector.h"
#include "tools/redaction/RedactionBoxes.h"

#include <QObject>

struct FeatureContext;

// The boxes that hide the faces of `image`, in the detector's order; none when the
// detector cannot run. Any thread.
std::optional<std::vector<PixelationBox>> findFaceBoxes(const QImage& image, const FaceDetector& detector);

class FaceBlur : public QObject {
    Q_OBJECT
  public:
    // `detector` outlives this and every job it started.
    FaceBlur(FeatureContext& context, const FaceDetector& detector, QObject* parent = nullptr);

    void autoBlurFacesInLastCapture();

  private:
    FeatureContext& context_;
    const FaceDetector& detector_;
};
