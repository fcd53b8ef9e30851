#pragma once
// What the benchmarks share: made-up phone screenshots and the arithmetic of paired runs.
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include "style/StyleConfig.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace benchsupport {

// A phone screenshot as apps look: a gradient header, cards of text and icons on a
// flat background, a tab bar.
inline QImage screenshotLikeSource(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(242, 242, 247));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QLinearGradient header(0, 0, 0, 700);
    header.setColorAt(0, QColor(40, 90, 200));
    header.setColorAt(1, QColor(120, 60, 180));
    p.fillRect(QRect(0, 0, w, 700), header);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(60, 160, w - 120, 120), Qt::AlignLeft, QStringLiteral("Good morning, Alex"));
    font.setPixelSize(36);
    p.setFont(font);
    p.drawText(
        QRect(60, 300, w - 120, 200), Qt::AlignLeft | Qt::TextWordWrap,
        QStringLiteral("3 new messages, 2 reminders and a package arriving today between 2 and 4 pm."));
    const QColor icons[] = {QColor(255, 59, 48), QColor(52, 199, 89), QColor(0, 122, 255),
                            QColor(255, 149, 0), QColor(175, 82, 222)};
    int row = 0;
    for (int y = 760; y < h - 330; y += 150, ++row) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(40, y, w - 80, 130), 24, 24);
        p.setBrush(icons[row % 5]);
        p.drawRoundedRect(QRectF(70, y + 25, 80, 80), 18, 18);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QPointF(180, y + 60), QStringLiteral("Item %1 — settings and notifications").arg(row));
        p.setPen(QColor(140, 140, 145));
        p.drawText(QPointF(180, y + 105), QStringLiteral("Updated %1 minutes ago").arg(row * 7 + 3));
    }
    p.fillRect(QRect(0, h - 200, w, 200), QColor(250, 250, 252));
    p.fillRect(QRect(0, h - 201, w, 1), QColor(200, 200, 205));
    for (int i = 0; i < 5; ++i) {
        p.setBrush(i == 0 ? QColor(0, 122, 255) : QColor(150, 150, 155));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * (i + 0.5) / 5, h - 130), 32, 32);
    }
    return image;
}

// A phone screenshot's worth of interface: a status bar, cards with "text" lines, a
// photo-like gradient and a tab bar, different in every file, so each compresses and
// renders like a real screenshot rather than a flat fill.
inline QImage interfaceScreenshot(int seed) {
    QRandomGenerator random(quint32(seed) + 1);
    QImage image(1179, 2556, QImage::Format_RGB32);
    image.fill(QColor(242, 242, 247));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(0, 0, 1179, 140, QColor(250, 250, 252));
    QLinearGradient photo(0, 180, 1179, 900);
    photo.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 160, 220));
    photo.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 200, 120));
    painter.fillRect(40, 180, 1099, 720, photo);
    for (int card = 0; card < 6; ++card) {
        const int top = 940 + card * 250;
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(40, top, 1099, 220), 28, 28);
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 180, 230));
        painter.drawEllipse(QRectF(70, top + 40, 120, 120));
        for (int line = 0; line < 4; ++line) {
            // Word-sized blocks stand in for text.
            for (int x = 230; x < 1080;) {
                const int word = 30 + int(random.bounded(110));
                painter.fillRect(x, top + 40 + line * 40, std::min(word, 1100 - x), 22,
                                 QColor(60 + line * 30, 60 + line * 30, 70 + line * 30));
                x += word + 14;
            }
        }
    }
    painter.fillRect(0, 2400, 1179, 156, QColor(248, 248, 250));
    return image;
}

// The application the widget benchmarks run in, made on first use: on the offscreen
// platform unless a display or a platform is given.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Wall time of `work`, in seconds.
inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times `measured` and `reference` once each, the one or the other first by turns.
struct Pairs {
    std::vector<double> measured;
    std::vector<double> reference;
    std::vector<double> ratios;

    // The measured run's seconds.
    double run(const std::function<double()>& measure, const std::function<double()>& referenceRun) {
        double seconds = 0;
        double referenceSeconds = 0;
        if (measured.size() % 2 == 0) {
            referenceSeconds = referenceRun();
            seconds = measure();
        } else {
            seconds = measure();
            referenceSeconds = referenceRun();
        }
        measured.push_back(seconds);
        reference.push_back(referenceSeconds);
        ratios.push_back(seconds / referenceSeconds);
        return seconds;
    }
};

// The style the framing benchmarks frame with: a backdrop, a canvas and the island, so
// that every layer is drawn.
inline StyleConfig benchStyle() {
    StyleConfig style;
    style.backdrop = Backdrop::sunset;
    style.canvas = CanvasSize::portrait45;
    style.island = true;
    return style;
}

} // namespace benchsupport
