#pragma once
// The helper's command line: "-x -R X,Y,W,H path" or "-x -l WINDOW path". Coordinates
// are X pixels of the root window, origin top left.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>

// The app's own image limits (its MAX_IMAGE_SIDE and MAX_IMAGE_PIXELS): a larger
// picture would be refused when the app reads it back, so the helper never makes one.
constexpr int MAX_OUTPUT_SIDE = 16384;
constexpr qint64 MAX_OUTPUT_PIXELS = 256'000'000;

// Whether a picture of `size` stays within those limits.
bool withinOutputLimits(QSize size);

// The one-line refusal of a picture of `size` beyond the limits.
QString beyondOutputLimitsMessage(QSize size);

struct CaptureRequest {
    enum class Kind { region, window };
    Kind kind = Kind::region;
    QRect region;             // Kind::region: the area asked for, possibly reaching off the root
    std::uint32_t window = 0; // Kind::window: any X window id inside the window wanted
    QString path;             // absolute path of the PNG to write
};

// The request, or the one-line reason the arguments are malformed.
std::variant<CaptureRequest, QString> parseCaptureRequest(const QStringList& arguments);
