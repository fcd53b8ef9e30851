#pragma once
#include "platform/TextRecognizer.h"

// Tesseract 5 (LSTM, English). Each calling thread gets its own engines, one with the
// language's word lists and one without (language correction off), made on first use and
// kept for later calls on that thread, each engine on that thread alone (no inner
// threads). Images are read at `scale` times their size (twice by default, so that small
// interface text reads reliably), or, where the settings say so, large images at their
// own size; boxes come back in the image's own pixels.
class TesseractTextRecognizer : public TextRecognizer {
  public:
    explicit TesseractTextRecognizer(double scale = 2.0);
    std::optional<RecognizedText> recognizeText(const QImage& image,
                                                const RecognitionSettings& settings) const override;
    using TextRecognizer::recognizeText;

  private:
    double scale_;
};
