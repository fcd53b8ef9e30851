#pragma once
// The helper's command line: "-x -R X,Y,W,H path" or "-x -l WINDOW path". Coordinates
// are X pixels of the root window, origin top left.
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>

struct CaptureRequest {
    enum class Kind { region, window };
    Kind kind = Kind::region;
    QRect region;             // Kind::region: the area asked for, possibly reaching off the root
    std::uint32_t window = 0; // Kind::window: any X window id inside the window wanted
    QString path;             // absolute path of the PNG to write
};

// The request, or the one-line reason the arguments are malformed.
std::variant<CaptureRequest, QString> parseCaptureRequest(const QStringList& arguments);
