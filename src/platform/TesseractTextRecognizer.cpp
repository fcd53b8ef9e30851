#include "platform/TesseractTextRecognizer.h"

#include <QPainter>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tesseract takes no image wider or taller than this.
constexpr int MAX_ENGINE_SIDE = 32767;
// Screens show text at about 96 pixels per inch; the engine's size rules follow it.
constexpr double SCREEN_DPI = 96;

struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool failed = false;
};

// The word lists that correct readings towards the language's words. The LSTM engine
// loads its own only with `lstm_use_matrix`; the rest serve the legacy classifier.
// They can only be left out when an engine starts, so correction on and off are two
// engines.
const std::vector<std::string> WORD_LIST_VARIABLES = {"lstm_use_matrix", "load_system_dawg", "load_freq_dawg",
                                                      "load_unambig_dawg", "load_bigram_dawg"};

// One engine per thread and setting: an engine is not safe to share, and making one
// costs far more than a small image's recognition.
tesseract::TessBaseAPI* threadEngine(bool languageCorrection) {
    thread_local Engine engines[2];
    Engine& engine = engines[languageCorrection ? 1 : 0];
    if (!engine.api && !engine.failed) {
        // The engine's inner OpenMP teams would spin on every core beside the other
        // engines of the pool; each engine runs on its own thread alone.
        omp_set_max_active_levels(0);
        omp_set_num_threads(1);
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        api->SetVariable("debug_file", "/dev/null");
        std::vector<std::string> names, values;
        if (!languageCorrection) {
            names = WORD_LIST_VARIABLES;
            values.assign(names.size(), "0");
        }
        if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) == 0) {
            engine.api = std::move(api);
        } else {
            engine.failed = true;
        }
    }
    return engine.api.get();
}

// Grey pixels on white, `scale` times the size: transparent areas read as paper.
QImage engineImage(const QImage& image, double scale) {
    if (scale == 1.0 && !image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_Grayscale8);
    const QSize size(static_cast<int>(std::lround(image.width() * scale)),
                     static_cast<int>(std::lround(image.height() * scale)));
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
    return page.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(double scale)
    : scale_(scale) {}

std::optional<RecognizedText>
TesseractTextRecognizer::recognizeText(const QImage& image, const RecognitionSettings& settings) const {
    if (readingStopped()) return std::nullopt;
    tesseract::TessBaseAPI* api = threadEngine(settings.languageCorrection);
    if (!api) return std::nullopt;
    api->SetPageSegMode(settings.layout == PageLayout::sparse ? tesseract::PSM_SPARSE_TEXT
                                                              : tesseract::PSM_AUTO);
    // 0: one threshold for the page (Otsu); 1: one per tile (adaptive Otsu).
    api->SetVariable("thresholding_method", settings.localThreshold ? "1" : "0");
    RecognizedText result;
    if (image.isNull() || image.width() < 1 || image.height() < 1) return result;

    const bool ownSize =
        settings.ownSizeFromSide > 0 && std::min(image.width(), image.height()) >= settings.ownSizeFromSide;
    const double scale =
        std::min({(ownSize ? 1.0 : scale_) * settings.magnification, double(MAX_ENGINE_SIDE) / image.width(),
                  double(MAX_ENGINE_SIDE) / image.height()});
    const QImage page = engineImage(image, scale);
    api->SetImage(page.constBits(), page.width(), page.height(), 1, static_cast<int>(page.bytesPerLine()));
    api->SetSourceResolution(static_cast<int>(std::lround(SCREEN_DPI * scale)));
    // The engine asks between words whether to go on: a stop ends a read of seconds, once
    // the engine has found the page's lines (that part it does not break off).
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void* recognizer, int) {
        return static_cast<const TesseractTextRecognizer*>(recognizer)->readingStopped();
    };
    monitor.cancel_this = const_cast<TesseractTextRecognizer*>(this);
    if (api->Recognize(&monitor) != 0 || readingStopped()) {
        api->Clear();
        return std::nullopt;
    }

    const QRect imageRect = image.rect();
    std::unique_ptr<tesseract::ResultIterator> line(api->GetIterator());
    if (line) {
        do {
            const std::unique_ptr<char[]> utf8(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            const QString text = utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
            int left = 0, top = 0, right = 0, bottom = 0;
            if (text.isEmpty() || !line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            // Engine pixels back to image pixels, widened to whole pixels.
            const auto imageBox = [&](int left, int top, int right, int bottom) {
                return QRect(QPoint(static_cast<int>(std::floor(left / scale)),
                                    static_cast<int>(std::floor(top / scale))),
                             QPoint(static_cast<int>(std::ceil(right / scale)) - 1,
                                    static_cast<int>(std::ceil(bottom / scale)) - 1))
                    .intersected(imageRect);
            };
            std::vector<QRect> words;
            tesseract::PageIterator word(*line);
            do
                if (word.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                    words.push_back(imageBox(left, top, right, bottom));
            while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                   word.Next(tesseract::RIL_WORD));
            line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            result.lines.push_back({text, imageBox(left, top, right, bottom), std::move(words)});
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return result;
}
