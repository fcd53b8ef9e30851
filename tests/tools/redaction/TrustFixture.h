#pragma once
// The fixture of the redaction trust tests: generated pages go through the real
// auto-redaction with real text recognition, and a stronger reading of the copy may then
// find no piece of any secret.
#include "tools/redaction/AutoRedaction.h"

#include "fakes/FeatureFixture.h"
#include "tools/redaction/PixelatedCopy.h"
#include "tools/redaction/TrustCorpus.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace trust {

// Reads each picture once for every check that asks: the command reads the capture it
// loads from disk, and the boxes it drew are then worked out again from the same pixels.
// Keyed by the pixels and the settings, so a picture saved and loaded again is the
// same picture.
class ReadOnce : public TextRecognizer {
  public:
    std::optional<RecognizedText> recognizeText(const QImage& image,
                                                const RecognitionSettings& settings) const override {
        const QByteArray key = keyOf(image, settings);
        {
            QMutexLocker lock(&mutex_);
            if (const auto known = readings_.find(key); known != readings_.end()) return known->second;
        }
        std::optional<RecognizedText> text = reader_.recognizeText(image, settings);
        QMutexLocker lock(&mutex_);
        readings_.emplace(key, text);
        return text;
    }
    using TextRecognizer::recognizeText;

  private:
    static QByteArray keyOf(const QImage& image, const RecognitionSettings& settings) {
        const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int y = 0; y < pixels.height(); ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)),
                                        qsizetype(pixels.width()) * 4));
        return hash.result() + QStringLiteral("%1x%2 %3 %4 %5 %6 %7")
                                   .arg(pixels.width())
                                   .arg(pixels.height())
                                   .arg(settings.languageCorrection)
                                   .arg(int(settings.layout))
                                   .arg(settings.localThreshold)
                                   .arg(settings.magnification)
                                   .arg(settings.ownSizeFromSide)
                                   .toLatin1();
    }

    const TesseractTextRecognizer reader_;
    mutable QMutex mutex_;
    mutable std::map<QByteArray, std::optional<RecognizedText>> readings_;
};

// Runs "Auto-Redact Last Capture…" on `image`; the message it flashed and the copy.
struct CommandResult {
    QString flash;
    QImage copy;
};

struct SliceTally {
    int decoys = 0;
    int decoysHidden = 0;
};

class RedactionTrust : public FeatureFixture {
  protected:
    static void SetUpTestSuite() { recognizer = std::make_unique<ReadOnce>(); }
    static void TearDownTestSuite() { recognizer.reset(); }
    static std::unique_ptr<ReadOnce> recognizer;

    CommandResult redactWithTheCommand(const QImage& image, const TextRecognizer& recognizer);
    SliceTally expectNothingReadBack(const std::vector<PictureSpec>& slice, bool countItems = false,
                                     bool everyPixelBoxed = true);
    // The pictures of `from` with these seeds: nothing leaks, at most one decoy in ten is
    // hidden, and (with `countItems`) the count is that of the planted items hidden.
    // Without `everyPixelBoxed`, a secret counts as kept when no piece of it is read back,
    // though a pixel of its ink lies outside the boxes (a character recognition did not
    // read at all).
    void expectHeldOutKept(std::initializer_list<quint32> seeds,
                           const std::vector<PictureSpec>& from = heldOut(), bool countItems = true,
                           bool everyPixelBoxed = true);
};

inline std::unique_ptr<ReadOnce> RedactionTrust::recognizer;

inline CommandResult RedactionTrust::redactWithTheCommand(const QImage& image,
                                                          const TextRecognizer& recognizer) {
    QTemporaryDir shots;
    const QString path = shots.filePath(QStringLiteral("shot.png"));
    EXPECT_TRUE(image.save(path));
    lastCapture.lastOutputURL = path;
    frame.flashes.clear();
    AutoRedaction redaction(context(), recognizer);
    redaction.autoRedactLastCapture();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!frame.flashes.isEmpty(), 100000); }();
    pools.userInitiated().waitForDone();
    return {frame.flashes.value(0), QImage(shots.filePath(QStringLiteral("shot-redacted.png")))};
}

// The number in "Redacted 3 items ✓"; -1 for any other message.
inline int redactedCount(const QString& flash) {
    static const QRegularExpression done(QStringLiteral("^Redacted (\\d+) items? ✓$"));
    const QRegularExpressionMatch match = done.match(flash);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Redacts each picture with the real command and attacks the copy: every planted secret
// is boxed and none is read back. With `countItems`, the command also reports as many
// items as planted ones it hid whole.
inline SliceTally RedactionTrust::expectNothingReadBack(const std::vector<PictureSpec>& slice,
                                                        bool countItems, bool everyPixelBoxed) {
    SliceTally tally;
    for (const PictureSpec& spec : slice) {
        EXPECT_FALSE(familyOf(spec.font).isEmpty()) << spec.font.toStdString() << " is not a font file";
        const trust::Picture picture = trust::makePicture(spec);
        const std::string name =
            QStringLiteral("%1-%2").arg(trust::sceneName(spec.scene)).arg(spec.seed).toStdString();
        const CommandResult command = redactWithTheCommand(picture.image, *recognizer);
        EXPECT_TRUE(command.flash.startsWith(QStringLiteral("Redacted ")))
            << name << ": " << command.flash.toStdString();
        EXPECT_EQ(command.copy.size(), picture.image.size()) << name;

        const std::vector<PixelationBox> boxes = findRedactions(picture.image, *recognizer)->boxes;
        for (const trust::ItemResult& result : trust::attack(picture, command.copy, boxes)) {
            EXPECT_TRUE(result.boxed || !everyPixelBoxed)
                << name << ": " << result.item->kind.toStdString() << " " << result.item->text.toStdString()
                << " is not boxed";
            EXPECT_FALSE(result.leaked)
                << name << ": " << result.item->kind.toStdString() << " " << result.item->text.toStdString()
                << " read back as " << result.evidence.toStdString();
        }
        QRegion covered;
        for (const PixelationBox& box : boxes)
            covered += box.rect;
        int hiddenWhole = 0;
        for (const trust::PlantedItem& item : picture.items) {
            const bool whole = std::all_of(item.ink.begin(), item.ink.end(), [&](const QRect& ink) {
                return QRegion(ink).subtracted(covered).isEmpty();
            });
            hiddenWhole += whole ? 1 : 0;
            if (item.secret) continue;
            ++tally.decoys;
            if (std::any_of(item.ink.begin(), item.ink.end(),
                            [&](const QRect& ink) { return covered.intersects(ink); }))
                ++tally.decoysHidden;
        }
        if (countItems) {
            EXPECT_EQ(redactedCount(command.flash), hiddenWhole)
                << name << ": " << command.flash.toStdString();
        }
    }
    return tally;
}

inline void RedactionTrust::expectHeldOutKept(std::initializer_list<quint32> seeds,
                                              const std::vector<PictureSpec>& from, bool countItems,
                                              bool everyPixelBoxed) {
    std::vector<PictureSpec> slice;
    for (const PictureSpec& spec : from)
        if (std::find(seeds.begin(), seeds.end(), spec.seed) != seeds.end()) slice.push_back(spec);
    ASSERT_FALSE(slice.empty());
    const SliceTally tally = expectNothingReadBack(slice, countItems, everyPixelBoxed);
    ASSERT_GT(tally.decoys, 0);
    EXPECT_LE(tally.decoysHidden * 10, tally.decoys)
        << tally.decoysHidden << " of " << tally.decoys << " decoys hidden";
}

} // namespace trust
