// Redaction against an attacker: generated phone screens with planted secrets go through
// the real auto-redaction with real text recognition; a stronger reading of the copy
// may then find no piece of any secret. The whole grid runs as a benchmark.
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/TrustCorpus.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

using trust::PictureSpec;
using trust::Scene;

// Redacts each picture with the real command and attacks the copy: every planted secret
// is boxed and none is read back.
void expectNothingReadBack(const std::vector<PictureSpec>& slice) {
    const TesseractTextRecognizer recognizer;
    QThreadPool pool;
    QTemporaryDir dir;
    for (const PictureSpec& spec : slice) {
        const trust::Picture picture = trust::makePicture(spec);
        const QString name = QStringLiteral("%1-%2").arg(trust::sceneName(spec.scene)).arg(spec.seed);
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.image.save(path));

        std::optional<QString> lastCapture = path;
        QStringList flashes;
        ImageToolServices services;
        services.flash = [&](const QString& message) { flashes << message; };
        services.lastCapture = [&] { return lastCapture; };
        services.setLastCapture = [&](const QString& written) { lastCapture = written; };
        services.recordHistory = [](const QString&) {};
        services.copyText = [](const QString&) { return false; };
        services.run = runOnPool(pool);
        AutoRedaction redaction(services, recognizer);
        redaction.autoRedactLastCapture();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!flashes.isEmpty(), 100000); }();
        ASSERT_TRUE(flashes.front().startsWith(QStringLiteral("Redacted "))) << flashes.front().toStdString();
        const QImage redacted(dir.filePath(name + QStringLiteral("-redacted.png")));
        ASSERT_EQ(redacted.size(), picture.image.size());

        const std::vector<PixelationBox> boxes = findRedactions(picture.image, recognizer)->boxes;
        for (const trust::ItemResult& result : trust::attack(picture, redacted, boxes)) {
            EXPECT_TRUE(result.boxed) << name.toStdString() << ": " << result.item->kind.toStdString() << " "
                                      << result.item->text.toStdString() << " is not boxed";
            EXPECT_FALSE(result.leaked)
                << name.toStdString() << ": " << result.item->kind.toStdString() << " "
                << result.item->text.toStdString() << " read back as " << result.evidence.toStdString();
        }
    }
}

TEST(RedactionTrust, NoSecretCanBeReadBackFromTheRedactedCopy) {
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
TEST(RedactionTrust, NoPieceOfAValueCutByRecognitionCanBeReadBack) {
    expectNothingReadBack({
        {161, Scene::terminal, QStringLiteral("Liberation Serif"), 1, 17, 7, false},
        {130, Scene::chat, QStringLiteral("DejaVu Serif"), 2, 24, 4.5, false},
        {103, Scene::wrappedTokens, QStringLiteral("DejaVu Sans"), 1, 14, 4.5, true},
    });
}

} // namespace
