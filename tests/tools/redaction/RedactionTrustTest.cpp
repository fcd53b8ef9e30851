// Redaction against an attacker: generated phone screens with planted secrets go through
// the real auto-redaction with real text recognition; a stronger reading of the copy
// may then find no piece of any secret. The whole grid runs as a benchmark.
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

namespace {

using trust::PictureSpec;
using trust::Scene;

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
    SliceTally expectNothingReadBack(const std::vector<PictureSpec>& slice, bool countItems = false);
    void expectHeldOutKept(std::initializer_list<quint32> seeds);
};

std::unique_ptr<ReadOnce> RedactionTrust::recognizer;

CommandResult RedactionTrust::redactWithTheCommand(const QImage& image, const TextRecognizer& recognizer) {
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
int redactedCount(const QString& flash) {
    static const QRegularExpression done(QStringLiteral("^Redacted (\\d+) items? ✓$"));
    const QRegularExpressionMatch match = done.match(flash);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Redacts each picture with the real command and attacks the copy: every planted secret
// is boxed and none is read back. With `countItems`, the command also reports as many
// items as planted ones it hid whole.
SliceTally RedactionTrust::expectNothingReadBack(const std::vector<PictureSpec>& slice, bool countItems) {
    SliceTally tally;
    for (const PictureSpec& spec : slice) {
        const trust::Picture picture = trust::makePicture(spec);
        const std::string name =
            QStringLiteral("%1-%2").arg(trust::sceneName(spec.scene)).arg(spec.seed).toStdString();
        const CommandResult command = redactWithTheCommand(picture.image, *recognizer);
        EXPECT_TRUE(command.flash.startsWith(QStringLiteral("Redacted ")))
            << name << ": " << command.flash.toStdString();
        EXPECT_EQ(command.copy.size(), picture.image.size()) << name;

        const std::vector<PixelationBox> boxes = findRedactions(picture.image, *recognizer)->boxes;
        for (const trust::ItemResult& result : trust::attack(picture, command.copy, boxes)) {
            EXPECT_TRUE(result.boxed) << name << ": " << result.item->kind.toStdString() << " "
                                      << result.item->text.toStdString() << " is not boxed";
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

TEST_F(RedactionTrust, NoSecretCanBeReadBackFromTheRedactedCopy) {
    expectNothingReadBack({
        {11, Scene::settings, QStringLiteral("DejaVu Sans"), 1, 12, 4.5, false},
        {12, Scene::wrappedTokens, QStringLiteral("Liberation Sans"), 1, 14, 7, false},
        {13, Scene::terminal, QStringLiteral("DejaVu Sans"), 2, 20, 4.5, false},
        {14, Scene::chat, QStringLiteral("DejaVu Serif"), 2, 24, 4.5, true},
    });
}

// Pictures where recognition cuts values: a private-key marker wrapped at a terminal's
// edge with nothing read of its rest, a token wrapped over three rows of a bubble, and a
// framed phone whose first character of each row recognition loses.
TEST_F(RedactionTrust, NoPieceOfAValueCutByRecognitionCanBeReadBack) {
    expectNothingReadBack({
        {161, Scene::terminal, QStringLiteral("Liberation Serif"), 1, 17, 7, false},
        {130, Scene::chat, QStringLiteral("DejaVu Serif"), 2, 24, 4.5, false},
        {103, Scene::wrappedTokens, QStringLiteral("DejaVu Sans"), 1, 14, 4.5, true},
    });
}

// Layouts the rules were not tuned on: prose with values inside and below sentences, a
// dense log, two values to a row, keys ending their rows above captions. Nothing leaks,
// the count is that of the planted items hidden, and at most one decoy in ten is hidden.
void RedactionTrust::expectHeldOutKept(std::initializer_list<quint32> seeds) {
    std::vector<PictureSpec> slice;
    for (const PictureSpec& spec : trust::heldOut())
        if (std::find(seeds.begin(), seeds.end(), spec.seed) != seeds.end()) slice.push_back(spec);
    ASSERT_FALSE(slice.empty());
    const SliceTally tally = expectNothingReadBack(slice, true);
    ASSERT_GT(tally.decoys, 0);
    EXPECT_LE(tally.decoysHidden * 10, tally.decoys)
        << tally.decoysHidden << " of " << tally.decoys << " decoys hidden";
}

TEST_F(RedactionTrust, HeldOutProseKeepsItsSentences) {
    expectHeldOutKept({901, 902, 903});
}

// A log of about seventy rows, in a monospaced font and in a proportional one.
TEST_F(RedactionTrust, HeldOutDenseLogKeepsTheRowsAroundItsValues) {
    expectHeldOutKept({904});
}

TEST_F(RedactionTrust, HeldOutDenseProportionalLogKeepsTheRowsAroundItsValues) {
    expectHeldOutKept({905});
}

TEST_F(RedactionTrust, HeldOutRowsOfTwoValuesAndKeysEndingRowsKeepTheirNeighbours) {
    expectHeldOutKept({906, 907, 908, 909});
}

// Harmless rows right under values that end their rows: dates under right-aligned
// values, numbers grouped by thousands above a contact and a receipt.
TEST_F(RedactionTrust, HeldOutDatesUnderRightAlignedValuesAndGroupedNumbersStayReadable) {
    expectHeldOutKept({910, 911, 916, 917});
}

// Status rows under tokens wrapped in a terminal, and a desktop page's side menu and
// dates beside and under its keys.
TEST_F(RedactionTrust, HeldOutStatusRowsUnderWrappedTokensAndASideMenuStayReadable) {
    expectHeldOutKept({912, 913, 914, 915});
}

TEST_F(RedactionTrust, TwoValuesOnOneRowAreTwoItems) {
    QImage image(760, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(24, 90, QStringLiteral("ann.k42@northwind.io     (415) 555-0134"));
    painter.end();
    EXPECT_EQ(redactWithTheCommand(image, *recognizer).flash, QStringLiteral("Redacted 2 items ✓"));
}

} // namespace
