#pragma once
// A recogniser that reads what the test told it: the same text for every image, or
// nothing at all (a recogniser that cannot run). Counts its calls and remembers what
// each one read; thread-safe.
#include "platform/TextRecognizer.h"

#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

class FakeTextRecognizer : public TextRecognizer {
  public:
    explicit FakeTextRecognizer(QStringList lines = {})
        : lines_(std::move(lines)) {}

    void setLines(const QStringList& lines);
    // Makes every later call fail as a recogniser that cannot run does.
    void setBroken(bool broken) { broken_ = broken; }
    // Makes every later read last until reading stops (a minute at most), as a real read
    // of a large page outlasts a quit.
    void setReadsLastUntilStopped(bool last) { lastUntilStopped_ = last; }
    int calls() const { return calls_; }

    // One call: the size of the image read, the settings and the name of the thread.
    struct Read {
        QSize size;
        RecognitionSettings settings;
        QString thread;
    };
    std::vector<Read> reads() const;

    std::optional<RecognizedText> recognizeText(const QImage& image,
                                                const RecognitionSettings& settings) const override;
    using TextRecognizer::recognizeText;

  private:
    mutable std::mutex mutex_;
    QStringList lines_;
    mutable std::vector<Read> reads_;
    std::atomic<bool> broken_ = false;
    std::atomic<bool> lastUntilStopped_ = false;
    mutable std::atomic<int> calls_ = 0;
};
