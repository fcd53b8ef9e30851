#pragma once
// What every feature object is built with: the controller's shared services, each under
// one name. Each reference outlives the features (the controller owns both). Main thread.
class BackgroundPools;
class CaptureRecords;
class FrameWindowControl;
class KeyLatch;
class LastCapture;
class MenuKeys;
class ScreenActivity;
class Settings;
class StyleControl;
struct Platform;
struct StyleConfig;

struct FeatureContext {
    Platform& platform;
    Settings& settings;
    // The live style. Features read it here and change it only through styleControl.
    const StyleConfig& style;
    StyleControl& styleControl;
    // Gives a window the application menu's keys.
    MenuKeys& menuKeys;
    LastCapture& lastCapture;
    // The capture history and the text index: recordHistory, indexCaptureText.
    CaptureRecords& captureRecords;
    BackgroundPools& pools;
    // The frame window: its screen area, placing it, flash, bringFrameToFront.
    FrameWindowControl& frameWindow;
    // What the other features are doing with the screen.
    ScreenActivity& activity;
    // A key that started a capture or a save acts again only once let go.
    KeyLatch& keyLatch;
};
