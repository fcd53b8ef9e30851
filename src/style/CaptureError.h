#pragma once
// The error of the capture road and the renderer, thrown as an exception and caught
// at the top of the command that reports it.
#include <QString>

#include <exception>
#include <string>

class CaptureError : public std::exception {
  public:
    enum class Kind { screenCapture, unreadableImage, cannotCreateImage, cannotSaveImage };

    static CaptureError screenCapture(const QString& toolMessage) {
        return CaptureError(Kind::screenCapture, toolMessage);
    }
    static CaptureError unreadableImage() { return CaptureError(Kind::unreadableImage); }
    static CaptureError cannotCreateImage() { return CaptureError(Kind::cannotCreateImage); }
    static CaptureError cannotSaveImage() { return CaptureError(Kind::cannotSaveImage); }

    Kind kind() const { return kind_; }
    // The message shown to the user wherever this error is reported.
    QString errorDescription() const {
        switch (kind_) {
        case Kind::screenCapture:
            return payload_.isEmpty() ? QStringLiteral("The screen could not be captured.") : payload_;
        case Kind::unreadableImage:
            return QStringLiteral("The captured image could not be read.");
        case Kind::cannotCreateImage:
            return QStringLiteral("The framed image could not be created.");
        case Kind::cannotSaveImage:
            return QStringLiteral("The framed image could not be saved.");
        }
        return {};
    }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    explicit CaptureError(Kind kind, const QString& payload = {})
        : kind_(kind)
        , payload_(payload)
        , what_(errorDescription().toStdString()) {}

    Kind kind_;
    QString payload_;
    std::string what_;
};
