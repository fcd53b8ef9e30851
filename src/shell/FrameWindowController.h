#pragma once
// The frame window: the see-through phone and its bar, sizing and rotation, the bar's side,
// the status flash, the live style and its controls, the global hot key and the settings
// rows of the menu. What the frame asks of the features (a capture, a content selection, a
// colour pick) goes out as signals. Main thread.
#include "core/CommandTable.h"
#include "core/FrameWindowControl.h"
#include "core/Geometry.h"
#include "platform/GlobalHotKey.h"
#include "shell/BarStyle.h"
#include "shell/FrameWindowDelegate.h"
#include "style/StyleConfig.h"

#include <QObject>
#include <QPoint>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class BarView;
class KeyLatch;
class MenuKeys;
class OverlayWindow;
class PhoneView;
class QAction;
class QLabel;
class QPushButton;
class ScreenActivity;
class Settings;
class StyleControls;
struct Platform;

class FrameWindowController : public QObject, public FrameWindowControl, public FrameWindowDelegate {
    Q_OBJECT
  public:
    // The bar's buttons, left to right.
    enum class BarButton { smaller, larger, rotate, select, capture, hide };

    // Reads the stored style. `activity` says whether a recording or Scene Snap watches
    // the screen area; `menuKeys` gives the frame window the menu's keys.
    FrameWindowController(Platform& platform, KeyLatch& keyLatch, ScreenActivity& activity,
                          MenuKeys& menuKeys, QObject* parent = nullptr);
    ~FrameWindowController() override;

    // Builds the frame window with its bar, lays it out and shows the live style in it.
    void buildWindow();
    // Puts the sizing, settings and hot key rows and the style rows into the menu's table.
    void registerCommands(CommandTable& table);
    void registerGlobalHotkeyIfEnabled();

    // ---- Queries ----
    OverlayWindow* window() const { return window_.get(); }
    PhoneView* phoneView() const { return phoneView_; }
    BarView* barView() const { return barView_; }
    SizeLabel* sizeLabel() const { return sizeLabel_; }
    QPushButton* backdropSwatch() const { return backdropSwatch_; }
    QPushButton* button(BarButton which) const;
    bool isLandscape() const { return isLandscape_; }
    // The live style; it changes only through styleControls().
    const StyleConfig& style() const { return style_; }
    StyleControls& styleControls() const { return *styleControls_; }
    // The platform's hot key while it holds the combination, else none.
    GlobalHotKey* registeredHotKey() const { return registeredHotKey_; }
    // Whether the hot key's presses start captures (from its first registration on).
    bool hotKeyConnected() const { return hotKeyConnected_; }
    // The phone's screen area in the phone view's own coordinates.
    Rect phoneScreenArea() const;

    // ---- Commands ----
    void makeSmaller();
    void makeLarger();
    void rotatePhone();
    void resetDefaultSize() override;
    void toggleAutoCopyCaptures(QAction* sender);
    void toggleAskWhereToSave(QAction* sender);
    void toggleGlobalHotkey(QAction* sender);
    void showScreenshots();

    // ---- What the features need of the frame window (FrameWindowControl) ----
    QWidget* frameWindow() const override;
    QScreen* frameScreen() const override;
    Rect phoneScreenAreaOnScreen() const override;
    QRect phoneScreenAreaInPixels() const override;
    double backingScale() const override;
    double screenRatio() const override;
    std::optional<Rect> visibleFrame() const override;
    bool barAbovePhone() const override { return barAbove_; }
    void setBarAbovePhone(bool above) override { barAbove_ = above; }
    void placeFrame(const Rect& frame, bool animated, std::function<void()> placed = {}) override;
    void hideFrame() override;
    void bringFrameToFront() override;
    void flash(const QString& message) override;
    void setPlainScreenArea(bool plain) override;
    bool geometryLocked() const override;

    // One step of an edge drag started on the phone view (FrameWindowDelegate).
    void resizeWindow(const EdgeDrag& drag, Point pointer) override;

  signals:
    // The bar's Capture button, its Return key or the global hot key.
    void captureRequested();
    // The bar's Select button.
    void selectContentRequested();
    // The bar's colour swatch.
    void pickColorRequested();
    // A right click on the frame window, at `globalPos`.
    void contextMenuRequested(const QPoint& globalPos);

  private:
    void buildBarControls();
    // Writes the first held flash into the label; its time starts once it is drawn.
    void showHeldFlashes();
    // The label was drawn: the messages on it can be seen, and their time starts.
    void flashSeen();
    // Places the views and rewrites the size label.
    void layoutViews();
    // Places the phone, the bar and its controls for the window's size.
    void placeViews();
    void updateSizeLabel();
    // The frame window moved: the bar may change sides.
    void windowDidMove();
    double portraitRatio() const;
    void resizeWindow(double widthDelta);
    void resizeWindowForCurrentRatio();
    // Puts a running rotation at its end, so the next size change starts from it.
    void finishFrameAnimation();
    bool globalHotkeyEnabled() const;
    void unregisterGlobalHotkey();

    Platform& platform_;
    Settings& settings_;
    KeyLatch& keyLatch_;
    ScreenActivity& activity_;
    MenuKeys& menuKeys_;
    StyleConfig style_;

    // Before the style controls, so they go first: they hold the phone view and the swatch.
    std::unique_ptr<OverlayWindow> window_;
    PhoneView* phoneView_ = nullptr;
    BarView* barView_ = nullptr;
    SizeLabel* sizeLabel_ = nullptr;
    // Flashes that came while the bar could not be seen, or while held ones before them
    // were shown; the first is on the label, each shown in turn for its whole time.
    std::deque<QString> heldFlashes_;
    // Whether the first held flash has been drawn, and its time runs.
    bool heldFlashSeen_ = false;
    // Flashes written on the label whose time starts when it is next drawn.
    int flashesAwaitingSight_ = 0;
    QPushButton* backdropSwatch_ = nullptr;
    QPushButton* buttons_[6] = {};
    bool isLandscape_ = false;
    bool barAbove_ = false;
    std::unique_ptr<StyleControls> styleControls_;

    QAction* autoCopyMenuItem_ = nullptr;
    QAction* globalHotkeyMenuItem_ = nullptr;
    GlobalHotKey* registeredHotKey_ = nullptr;
    bool hotKeyConnected_ = false;
    GlobalHotKey::Registration lastHotkeyRegistration_ = GlobalHotKey::Registration::unavailable;
};
