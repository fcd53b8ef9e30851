/*
 * Gets from an image file to recognised text: the path overload decodes the picture and passes it
 * on to the image overload, with the default settings.
 */
#include "platform/TextRecognizer.h"

#include "platform/ImageFile.h"

#include <QImageReader>
#include <QStringList>

QString RecognizedText::joinedText() const {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const RecognizedLine& line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

std::optional<RecognizedText> TextRecognizer::recognizeText(const QString& path) const {
    const QImage image = loadImageForRecognition(path);
    if (image.isNull()) return RecognizedText{};
    return recognizeText(image);
}

QImage loadImageForRecognition(const QString& path) {
    const std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file) return {};
    // The reader only borrows the file, so `file` must outlive it; being declared first, it is
    // destroyed last.
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}
