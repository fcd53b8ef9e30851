#pragma once
// "Grab Text from Last Capture…": puts the last capture's recognised lines on the
// clipboard. Main thread.
#include "platform/TextRecognizer.h"
#include "tools/redaction/ImageToolServices.h"

#include <QObject>
#include <QStringList>

// The recognised lines in the recogniser's order, lines without text left out. Pure.
QStringList grabbedLines(const RecognizedText& text);

class GrabText : public QObject {
    Q_OBJECT
  public:
    // `recognizer` outlives this and every job it started.
    GrabText(ImageToolServices services, const TextRecognizer& recognizer, QObject* parent = nullptr);

    void grabTextFromLastCapture();

  private:
    ImageToolServices services_;
    const TextRecognizer& recognizer_;
};
