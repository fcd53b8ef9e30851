#pragma once
// "Grab Text from Last Capture…": puts the last capture's recognised lines on the
// clipboard. Main thread.
#include "platform/TextRecognizer.h"

#include <QObject>
#include <QStringList>

#include <optional>

class TextClipboard;
struct FeatureContext;

namespace grabTextMessage {
inline const QString NOTHING = QStringLiteral("Nothing to read yet — save a capture first");
inline const QString READ_FAILED = QStringLiteral("Could not read text");
inline const QString NO_TEXT = QStringLiteral("No text found in that capture");
inline const QString FAILED = QStringLiteral("Grab text failed");
// "Grabbed 1 lines — on your clipboard ✓": the plural for every count.
QString grabbed(int count);
} // namespace grabTextMessage

// The recognised lines in the recogniser's order, lines without text left out. Pure.
QStringList grabbedLines(const RecognizedText& text);

class GrabText : public QObject {
    Q_OBJECT
  public:
    // `recognizer` outlives this and every job it started. The reading runs on the
    // text-recognition pool when there is one, so its bound on the engines holds for the
    // text index and grab text together; else on the user-initiated pool.
    GrabText(FeatureContext& context, const TextRecognizer& recognizer, TextClipboard& clipboard,
             QObject* parent = nullptr);

    void grabTextFromLastCapture();

  private:
    // The reading's lines on the clipboard, and the message that says how it went.
    void finish(const std::optional<QStringList>& lines);

    FeatureContext& context_;
    const TextRecognizer& recognizer_;
    TextClipboard& clipboard_;
};
