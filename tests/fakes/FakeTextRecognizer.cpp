#include "fakes/FakeTextRecognizer.h"

void FakeTextRecognizer::setLines(const QStringList& lines) {
    std::lock_guard lock(mutex_);
    lines_ = lines;
}

std::optional<RecognizedText> FakeTextRecognizer::recognizeText(const QImage& image,
                                                                 const RecognitionSettings&) const {
    ++calls_;
    if (broken_) return std::nullopt;
    RecognizedText result;
    if (image.isNull()) return result;
    std::lock_guard lock(mutex_);
    // One line per row band of the image, top to bottom.
    const int rowHeight = lines_.isEmpty() ? 0 : image.height() / static_cast<int>(lines_.size());
    for (int row = 0; row < lines_.size(); ++row)
        result.lines.push_back({lines_[row], QRect(0, row * rowHeight, image.width(), rowHeight)});
    return result;
}
