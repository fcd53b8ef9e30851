#include "screencapture/CaptureRequest.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// X11 coordinates are 16-bit: an area starting further away lies beyond any X screen.
constexpr int MAX_COORDINATE = 32767;

std::optional<long long> decimal(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,10}$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    return text.toLongLong();
}

} // namespace

bool withinOutputLimits(QSize size) {
    return size.width() >= 1 && size.height() >= 1 && size.width() <= MAX_OUTPUT_SIDE &&
           size.height() <= MAX_OUTPUT_SIDE && qint64(size.width()) * size.height() <= MAX_OUTPUT_PIXELS;
}

QString beyondOutputLimitsMessage(QSize size) {
    return QStringLiteral("a picture of %1x%2 pixels is larger than the limit of %3 a side and %4 pixels")
        .arg(size.width())
        .arg(size.height())
        .arg(MAX_OUTPUT_SIDE)
        .arg(MAX_OUTPUT_PIXELS);
}

std::variant<CaptureRequest, QString> parseCaptureRequest(const QStringList& arguments) {
    if (arguments.size() != 4)
        return QStringLiteral("usage: caselume-screencapture -x (-R X,Y,W,H | -l WINDOW) PATH");
    if (arguments[0] != QLatin1String("-x")) return QStringLiteral("the first argument must be -x");

    CaptureRequest request;
    if (arguments[1] == QLatin1String("-R")) {
        const QStringList parts = arguments[2].split(QLatin1Char(','));
        if (parts.size() != 4) return QStringLiteral("the region must be X,Y,W,H: ") + arguments[2];
        long long numbers[4];
        for (int i = 0; i < 4; ++i) {
            const auto number = decimal(parts[i]);
            if (!number) return QStringLiteral("not a whole number in the region: ") + arguments[2];
            numbers[i] = *number;
        }
        if (numbers[2] < 1 || numbers[3] < 1)
            return QStringLiteral("the region's width and height must be at least 1: ") + arguments[2];
        if (std::abs(numbers[0]) > MAX_COORDINATE || std::abs(numbers[1]) > MAX_COORDINATE)
            return QStringLiteral("the region lies beyond any X screen: ") + arguments[2];
        if (numbers[2] > MAX_OUTPUT_SIDE || numbers[3] > MAX_OUTPUT_SIDE ||
            !withinOutputLimits(QSize(int(numbers[2]), int(numbers[3]))))
            return beyondOutputLimitsMessage(QSize(int(std::min<long long>(numbers[2], INT_MAX)),
                                                   int(std::min<long long>(numbers[3], INT_MAX))));
        request.kind = CaptureRequest::Kind::region;
        request.region = QRect(int(numbers[0]), int(numbers[1]), int(numbers[2]), int(numbers[3]));
    } else if (arguments[1] == QLatin1String("-l")) {
        static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,10}$"));
        bool ok = false;
        const qulonglong window = arguments[2].toULongLong(&ok);
        if (!pattern.match(arguments[2]).hasMatch() || !ok || window == 0 || window > 0xFFFFFFFFull)
            return QStringLiteral("not a window number: ") + arguments[2];
        request.kind = CaptureRequest::Kind::window;
        request.window = std::uint32_t(window);
    } else {
        return QStringLiteral("the second argument must be -R or -l");
    }

    if (arguments[3].isEmpty() || !QDir::isAbsolutePath(arguments[3]))
        return QStringLiteral("the output path must be absolute");
    request.path = arguments[3];
    return request;
}
