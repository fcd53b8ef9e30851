#pragma once
// A frame window for a feature's tests: a plain widget standing where the frame would
// be, a phone screen area the test sets, and a record of what the feature asked of it
// (flashes, placements, bringing it to the front) in the order it came.
#include "core/FrameWindowControl.h"
#include "core/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class FakeFrameWindow : public FrameWindowControl {
  public:
    // The widget the features see as the frame window; null until shown() or made.
    std::unique_ptr<QWidget> window;
    Rect screenArea{100, 100, 300, 600};
    QRect screenAreaPixels{100, 100, 300, 600};
    double scale = 1.0;
    double ratio = 0.5;
    std::optional<Rect> visible = Rect{0, 0, 1920, 1080};
    bool barAbove = false;
    bool locked = false;
    bool plainScreenArea = false;

    // "flash:<message>", "front", "hide", "place" in the order they came.
    QStringList events;
    QStringList flashes;
    std::vector<Rect> placedFrames;
    int broughtToFront = 0;
    // While set, what a placement runs once the frame stands waits here for the test, as
    // it waits for a glide of the real frame.
    bool holdPlacements = false;
    std::vector<std::function<void()>> heldPlacements;

    // Makes the frame window (a plain widget) and shows it.
    QWidget& makeWindow() {
        if (!window) window = std::make_unique<QWidget>();
        window->resize(int(screenArea.width), int(screenArea.height));
        window->show();
        return *window;
    }
    // The bar's status line: the last flash.
    QString label() const { return flashes.isEmpty() ? QString() : flashes.constLast(); }

    QWidget* frameWindow() const override { return window.get(); }
    QScreen* frameScreen() const override {
        return window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    }
    Rect phoneScreenAreaOnScreen() const override { return screenArea; }
    QRect phoneScreenAreaInPixels() const override { return window ? screenAreaPixels : QRect(); }
    double backingScale() const override { return scale; }
    double screenRatio() const override { return ratio; }
    std::optional<Rect> visibleFrame() const override { return visible; }
    bool barAbovePhone() const override { return barAbove; }
    void setBarAbovePhone(bool above) override { barAbove = above; }
    void placeFrame(const Rect& frame, bool, std::function<void()> placed = {}) override {
        placedFrames.push_back(frame);
        events << QStringLiteral("place");
        if (placed && holdPlacements)
            heldPlacements.push_back(std::move(placed));
        else if (placed)
            placed();
    }
    void hideFrame() override {
        events << QStringLiteral("hide");
        if (window) window->hide();
    }
    void bringFrameToFront() override {
        ++broughtToFront;
        events << QStringLiteral("front");
        if (window) window->show();
    }
    void flash(const QString& message) override {
        flashes << message;
        events << QStringLiteral("flash:") + message;
    }
    void setPlainScreenArea(bool plain) override { plainScreenArea = plain; }
    bool geometryLocked() const override { return locked; }
};
