#pragma once
// Windows for the real road to capture.
#include "TestFonts.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

// A window, frameless unless other flags are given, filled with one colour that the
// test changes.
class ColourWindow : public QWidget {
  public:
    explicit ColourWindow(const QRect& geometry, Qt::WindowFlags flags = Qt::FramelessWindowHint)
        : QWidget(nullptr, flags) {
        setAutoFillBackground(true);
        setGeometry(geometry);
        setColour(Qt::black);
    }
    void setColour(QColor colour) {
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        update();
    }
};

// A window for the road to capture: a light pattern that differs from pixel to pixel
// (light, so that it does not read as text), with or without the word CASELUME large on a
// white band across its middle.
class TestPattern : public QWidget {
  public:
    enum class Word { shown, none };

    explicit TestPattern(Word word = Word::shown)
        : QWidget(nullptr, Qt::FramelessWindowHint)
        , word_(word) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QImage pattern(size(), QImage::Format_RGB32);
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                pattern.setPixel(x, y, qRgb(160 + x * 3 % 96, 160 + y * 5 % 96, 160 + (x + y) * 2 % 96));
        painter.drawImage(0, 0, pattern);
        if (word_ == Word::none) return;
        const QRect band(0, height() / 2 - 50, width(), 100);
        painter.fillRect(band, Qt::white);
        painter.setFont(testfonts::fromFile(testfonts::DEJAVU_SANS_BOLD, 40));
        painter.setPen(Qt::black);
        painter.drawText(band, Qt::AlignCenter, QStringLiteral("CASELUME"));
    }

  private:
    Word word_;
};
