#pragma once
// What every feature object is built with: the controller's shared services. Each
// reference outlives the features (the controller owns both). Main thread.
#include <QString>

#include <functional>

class BackgroundPools;
class CaptureRecords;
class FrameWindowControl;
class KeyLatch;
class LastCapture;
class QComboBox;
class QWidget;
class Settings;
struct Platform;
struct StyleConfig;

// One window's style pop-ups: canvas size, backdrop (with "Rounded corners") and frame
// finish; a missing one is null.
struct StylePopups {
    QComboBox* canvas = nullptr;
    QComboBox* backdrop = nullptr;
    QComboBox* frame = nullptr;
};

struct FeatureContext {
    Platform& platform;
    Settings& settings;
    // The live style. Features read it here and change it only through changeStyle.
    const StyleConfig& style;
    // Makes `style` the live style: stored, shown by every control and the frame refitted
    // to its model. An open preview keeps the style it was rendered with.
    std::function<void(const StyleConfig&)> changeStyle;
    // Fills a window's style pop-ups; their choices then change the live style as the
    // bar's do.
    std::function<void(const StylePopups&)> attachStylePopups;
    // Brings a window's style pop-ups in line with the live style.
    std::function<void(const StylePopups&)> showStyleIn;
    // The bar's status line (AppDelegate::flash).
    std::function<void(const QString&)> flash;
    // Gives a window the application menu's keys.
    std::function<void(QWidget*)> installMenuKeys;
    LastCapture& lastCapture;
    CaptureRecords& captureRecords;
    BackgroundPools& pools;
    FrameWindowControl& frameWindow;
    // A key that started a capture or a save acts again only once let go.
    KeyLatch& keyLatch;
};
