#pragma once
// What the last-capture tools' tests share: the feature context over fakes, a recogniser
// that reads the lines it is given, captures in a folder of their own, and waiting for a
// job's message.
#include "fakes/FeatureFixture.h"

#include <QDir>
#include <QTest>

#include <atomic>

// Reads the lines it was given, each with its own box; remembers the settings asked for.
class ScriptedRecognizer : public TextRecognizer {
  public:
    std::vector<RecognizedLine> lines;
    bool broken = false;
    mutable std::atomic<int> calls = 0;
    mutable std::atomic<bool> lastCorrection = true;

    std::optional<RecognizedText> recognizeText(const QImage&,
                                                const RecognitionSettings& settings) const override {
        ++calls;
        lastCorrection = settings.languageCorrection;
        if (broken) return std::nullopt;
        return RecognizedText{lines};
    }
    using TextRecognizer::recognizeText;
};

class LastCaptureToolFixture : public FeatureFixture {
  protected:
    void TearDown() override { waitForJobs(); }

    // A light picture saved in the captures' folder.
    QString capture(const QString& name, QSize size = {400, 300}, const char* format = "PNG") {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(240, 240, 240));
        const QString path = shots.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    void waitForJobs() {
        pools.userInitiated().waitForDone();
        recognitionPool->waitForDone();
    }

    // Waits for the job's one message, then lets any second one arrive.
    QStringList finish() {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!frame.flashes.isEmpty(), 10000); }();
        waitForJobs();
        QTest::qWait(50);
        return frame.flashes;
    }

    // The files in the captures' folder, by name.
    QStringList files() const { return shots.entryList(QDir::Files, QDir::Name); }

    // The paths in the capture history, newest first.
    QStringList history() const {
        QStringList paths;
        for (const CaptureRecord& record : captureRecords.history())
            paths << record.path;
        return paths;
    }

    QDir shots{makeShotsFolder()};

  private:
    QString makeShotsFolder() {
        const QString path = dir.filePath(QStringLiteral("shots"));
        QDir().mkpath(path);
        return path;
    }
};
