#pragma once
// Text recognition on images: what the grab-text tool, redaction and the text index
// read from a picture.
#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

// One line of text as the recogniser read it. `box` is in the image's own pixels,
// origin top left, y down.
struct RecognizedLine {
    QString text;
    QRect box;
    // The boxes of its words, in reading order, when the recogniser gives them: the blanks
    // of `text` lie between them.
    std::vector<QRect> words = {};
};

struct RecognizedText {
    std::vector<RecognizedLine> lines; // in reading order

    // The lines joined by single line feeds, none at the end: the text index's value.
    QString joinedText() const;
};

// How the engine looks for text on the page: as blocks and columns in reading order, or
// as scattered pieces (finds more of a busy screen, lines in a less useful order).
enum class PageLayout { automatic, sparse };

// How one recognition reads. Language correction lets the engine's word lists choose
// between readings that look alike: right for prose, wrong for keys and tokens, which it
// would bend towards words. On everywhere except for auto-redaction.
struct RecognitionSettings {
    bool languageCorrection = true;
    PageLayout layout = PageLayout::automatic;
    // Black and white decided per neighbourhood instead of once for the page: reads grey
    // text that one page threshold loses beside a dark phone body, and misses some that
    // the page threshold reads.
    bool localThreshold = false;
    // Read at this many times the recogniser's own scale: small text reads better closer.
    double magnification = 1.0;
    // Images whose shorter side has at least this many pixels are read as they are (times
    // `magnification`), without the recogniser's own enlargement: a dense screenshot (a
    // phone's 3x) carries text large enough, and each doubling of the scale costs about
    // four times the work and memory. Smaller images, such as a grab of a 1x screen, keep
    // the enlargement that their small text needs. 0: every image is enlarged.
    int ownSizeFromSide = 0;

    friend bool operator==(const RecognitionSettings&, const RecognitionSettings&) = default;
};

// How the text index and its rebuild read an image: one pass with language correction,
// a dense screenshot at its own size, the engine's defaults for everything else.
inline constexpr RecognitionSettings TEXT_INDEX_READING{.languageCorrection = true, .ownSizeFromSide = 1000};

class TextRecognizer {
  public:
    virtual ~TextRecognizer() = default;

    // Gives up the reads under way and every later one: each returns none as soon as
    // it sees this. For a quit, which must not wait for a long read to end. Callable
    // from any thread.
    void stopReading() { stopped_ = true; }
    bool readingStopped() const { return stopped_; }

    // Reads the text in `image`. Safe to call from several threads at once. A null image
    // has no text; none only when the recogniser itself cannot run or reading stopped.
    virtual std::optional<RecognizedText> recognizeText(const QImage& image,
                                                        const RecognitionSettings& settings) const = 0;
    // With language correction on.
    std::optional<RecognizedText> recognizeText(const QImage& image) const {
        return recognizeText(image, {});
    }

    // The same for an image file; a file that cannot be read has no text.
    std::optional<RecognizedText> recognizeText(const QString& path) const;

  private:
    std::atomic<bool> stopped_ = false;
};

// Reads an image file as recognition wants it: format from the content, EXIF
// orientation applied. Null when the file cannot be read as an image.
QImage loadImageForRecognition(const QString& path);
