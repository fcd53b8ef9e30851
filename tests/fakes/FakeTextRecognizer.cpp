/*
 * Logs each read first, may then hold it until reading stops, and answers last from the scripted
 * lines, so failed reads are recorded too.
 */
#include "fakes/FakeTextRecognizer.h"

#include <QDeadlineTimer>
#include <QThread>

void FakeTextRecognizer::setLines(const QStringList& lines) {
    std::lock_guard lock(mutex_);
    lines_ = lines;
}

std::optional<RecognizedText> FakeTextRecognizer::recognizeText(const QImage& image,
                                                                const RecognitionSettings& settings) const {
    ++calls_;
    {
        // Released before the wait below, so setLines() and reads() don't block behind a held
        // read.
        std::lock_guard lock(mutex_);
        reads_.push_back({image.size(), settings, QThread::currentThread()->objectName()});
    }
    if (lastUntilStopped_) {
        QDeadlineTimer minute(60000);
        while (!readingStopped() && !minute.hasExpired())
            QThread::msleep(5);
    }
    // Comes after the wait, so a read stopped midway gives nullopt, not empty text.
    if (broken_ || readingStopped()) return std::nullopt;
    RecognizedText result;
    if (image.isNull()) return result;
    std::lock_guard lock(mutex_);
    // One line per row band of the image, top to bottom.
    const int rowHeight = lines_.isEmpty() ? 0 : image.height() / static_cast<int>(lines_.size());
    // Three lines over 100 pixels start at 0, 33 and 66; the last pixel row stays uncovered.
    for (int row = 0; row < lines_.size(); ++row)
        result.lines.push_back({lines_[row], QRect(0, row * rowHeight, image.width(), rowHeight)});
    return result;
}

std::vector<FakeTextRecognizer::Read> FakeTextRecognizer::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}
