#pragma once
// "Auto-Redact Last Capture…": pixelates the lines of the last capture that hold
// sensitive text into "<name>-redacted.png" beside it. Main thread.
#include "platform/TextRecognizer.h"
#include "tools/redaction/RedactionBoxes.h"

#include <QObject>

struct FeatureContext;

// Redaction reads without language correction (keys and tokens are not words) and looks
// for scattered text: a line the page layout takes for a rule ("-----BEGIN ...") is
// still read.
inline constexpr RecognitionSettings REDACTION_RECOGNITION{.languageCorrection = false,
                                                           .layout = PageLayout::sparse};

// The boxes that hide the sensitive text of `image` and the distinct items they hide;
// none when the recogniser cannot run. The picture is read twice, with one threshold for
// the page and with one per neighbourhood, and once more half as large again when its
// text is small; the lines of every reading count, and an item that several readings
// find counts once. Any thread.
std::optional<RedactionFindings> findRedactions(const QImage& image, const TextRecognizer& recognizer);

class AutoRedaction : public QObject {
    Q_OBJECT
  public:
    // `recognizer` outlives this and every job it started.
    AutoRedaction(FeatureContext& context, const TextRecognizer& recognizer, QObject* parent = nullptr);

    void autoRedactLastCapture();

  private:
    FeatureContext& context_;
    const TextRecognizer& recognizer_;
};
