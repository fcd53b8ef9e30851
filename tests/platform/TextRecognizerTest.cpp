/*
 * Puts a FIFO with no writer where an image file is expected, and checks that neither the direct
 * load nor a pool job hangs on it.
 */
#include "platform/TextRecognizer.h"

#include "TestSupport.h"
#include "fakes/FakeTextRecognizer.h"
#include "platform/TextRecognitionPool.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::endsPromptly;

TEST(LoadImageForRecognition, RefusesAFifoWithoutWaitingForAWriter) {
    QTemporaryDir dir;
    const testsupport::Fifo fifo(dir.filePath(QStringLiteral("capture.png")));
    ASSERT_TRUE(fifo.made());
    // Starts non-null, so the null check below can only pass if the load assigned its result.
    QImage image(1, 1, QImage::Format_RGB32);
    EXPECT_TRUE(endsPromptly(fifo, [&] { image = loadImageForRecognition(fifo.path()); }));
    EXPECT_TRUE(image.isNull());
}

TEST(TextRecognitionPool, AFifoHasNoTextAndEndsItsJob) {
    QTemporaryDir dir;
    const testsupport::Fifo fifo(dir.filePath(QStringLiteral("capture.png")));
    ASSERT_TRUE(fifo.made());
    FakeTextRecognizer recognizer{{QStringLiteral("never read")}};
    // The outer optional tells whether the callback ran, the inner one what it was given.
    std::optional<std::optional<RecognizedText>> result;
    {
        TextRecognitionPool pool(recognizer, 1);
        QObject context;
        pool.recognizeTextAsync(fifo.path(), &context,
                                [&](const std::optional<RecognizedText>& text) { result = text; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000))
            << "the job was still reading the FIFO";
        // Done while the pool still exists, so a job blocked on the FIFO is let go before the pool
        // is destroyed.
        fifo.releaseReaders();
    }
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE((*result)->lines.empty());
    EXPECT_EQ(recognizer.calls(), 0);
}

} // namespace
