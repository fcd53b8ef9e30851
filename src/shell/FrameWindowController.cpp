// The frame window's services to the features, its settings rows, the status flash and
// the global hot key. Its bar is built in BarConstruction.cpp, its sizes in FrameSizing.cpp.
#include "shell/FrameWindowController.h"

#include "capture/CaptureMessages.h"
#include "core/AppSettings.h"
#include "core/BringToFront.h"
#include "core/ScreenActivity.h"
#include "core/ScreenCoordinates.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/ScreenPixels.h"
#include "platform/Settings.h"
#include "shell/BarStyle.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"
#include "shell/StyleControls.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

// How long a status message stays once it can be seen.
constexpr int FLASH_MS = 2500;

} // namespace

FrameWindowController::FrameWindowController(Platform& platform, KeyLatch& keyLatch,
                                             ScreenActivity& activity, MenuKeys& menuKeys,
                                             QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , settings_(*platform.settings)
    , keyLatch_(keyLatch)
    , activity_(activity)
    , menuKeys_(menuKeys)
    , style_(StyleConfig::load(settings_))
    , styleControls_(std::make_unique<StyleControls>(settings_, style_, *this, menuKeys)) {
    connect(styleControls_.get(), &StyleControls::frameRefitNeeded, this,
            [this] { resizeWindowForCurrentRatio(); });
}

FrameWindowController::~FrameWindowController() {
    unregisterGlobalHotkey();
}

QPushButton* FrameWindowController::button(BarButton which) const {
    return buttons_[int(which)];
}

// ---- Menu rows ----

void FrameWindowController::registerCommands(CommandTable& table) {
    using enum MenuRow;
    auto command = [this](void (FrameWindowController::*operation)()) {
        return [this, operation](QAction*) { (this->*operation)(); };
    };
    auto senderCommand = [this](void (FrameWindowController::*operation)(QAction*)) {
        return [this, operation](QAction* item) { (this->*operation)(item); };
    };
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

    table.add(showScreenshots, {.title = QStringLiteral("Show Screenshots"),
                                .key = ctrl(Qt::Key_O),
                                .handler = command(&FrameWindowController::showScreenshots)});
    table.add(askWhereToSave, {.title = QStringLiteral("Ask Where to Save"),
                               .handler = senderCommand(&FrameWindowController::toggleAskWhereToSave),
                               .checkable = true,
                               .checked = ::askWhereToSave(settings_)});
    table.add(globalCaptureHotkey, {.title = QStringLiteral("Global Capture Hotkey (Ctrl+Alt+Super+M)"),
                                    .handler = senderCommand(&FrameWindowController::toggleGlobalHotkey),
                                    .checkable = true,
                                    .checked = globalHotkeyEnabled(),
                                    .keptIn = &globalHotkeyMenuItem_});
    table.add(autoCopyCaptures, {.title = QStringLiteral("Auto-Copy Captures to Clipboard"),
                                 .handler = senderCommand(&FrameWindowController::toggleAutoCopyCaptures),
                                 .checkable = true,
                                 .checked = ::autoCopyCaptures(settings_),
                                 .keptIn = &autoCopyMenuItem_});
    table.add(rotate, {.title = QStringLiteral("Rotate 90°"),
                       .key = ctrl(Qt::Key_R),
                       .handler = command(&FrameWindowController::rotatePhone)});
    table.add(makeSmaller, {.title = QStringLiteral("Make Smaller"),
                            .key = ctrl(Qt::Key_Minus),
                            .handler = command(&FrameWindowController::makeSmaller)});
    table.add(makeLarger, {.title = QStringLiteral("Make Larger"),
                           .key = ctrl(Qt::Key_Equal),
                           .handler = command(&FrameWindowController::makeLarger)});
    table.add(resetDefaultSize, {.title = QStringLiteral("Reset Default Size"),
                                 .key = ctrl(Qt::Key_0),
                                 .handler = command(&FrameWindowController::resetDefaultSize)});
    styleControls_->registerCommands(table);
}

// ---- What the features need of the frame window ----

QWidget* FrameWindowController::frameWindow() const {
    return window_.get();
}

QScreen* FrameWindowController::frameScreen() const {
    return screenOf(window_.get());
}

Rect FrameWindowController::phoneScreenAreaOnScreen() const {
    return phoneView_ ? phoneView_->globalScreenRect() : Rect{};
}

QRect FrameWindowController::phoneScreenAreaInPixels() const {
    if (!window_ || !phoneView_) return {};
    // From where the window really is in X pixels: a position rounded through points
    // can be a pixel off at a scale above 1.
    const QRectF inView = toQtRectF(phoneView_->screenRect(), phoneView_->height());
    return windowAreaInPixels(window_.get(),
                              inView.translated(phoneView_->mapTo(window_.get(), QPoint(0, 0))));
}

double FrameWindowController::backingScale() const {
    const QScreen* screen = frameScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void FrameWindowController::hideFrame() {
    if (window_) window_->hide();
}

void FrameWindowController::bringFrameToFront() {
    bringToFront(window_.get());
}

void FrameWindowController::setPlainScreenArea(bool plain) {
    // A recording and Scene Snap may watch at once: the plain area stays until both end.
    const bool watched = activity_.recording() || activity_.sceneWatching();
    if (!phoneView_ || phoneView_->plainScreenArea() == (plain || watched)) return;
    // Until what lies under the hole has drawn itself again, a grab there may still hold
    // the corners and island drawn before: grabs leave the phone out as under a pop-up.
    const QRect phone(phoneView_->mapToGlobal(QPoint(0, 0)), phoneView_->size());
    OwnPopups& popups = activity_.ownPopups();
    popups.shown(phoneView_, wholePixels(ScreenPixelMap::current().toPixels(QRectF(phone))));
    popups.hidden(phoneView_);
    phoneView_->setPlainScreenArea(plain || watched);
}

bool FrameWindowController::geometryLocked() const {
    return activity_.recording();
}

// ---- Settings rows and the status flash ----

void FrameWindowController::toggleAutoCopyCaptures(QAction* sender) {
    settings_.setBoolean(settingskeys::autoCopyCaptures, !::autoCopyCaptures(settings_));
    const bool on = ::autoCopyCaptures(settings_);
    if (sender) sender->setChecked(on);
    flash(on ? QStringLiteral("Captures will copy to clipboard")
             : QStringLiteral("Captures will NOT copy to clipboard"));
}

void FrameWindowController::toggleAskWhereToSave(QAction* sender) {
    settings_.setBoolean(settingskeys::askWhereToSave, !::askWhereToSave(settings_));
    const bool on = ::askWhereToSave(settings_);
    if (sender) sender->setChecked(on);
    flash(on ? QStringLiteral("Will ask where to save") : QStringLiteral("Saving to last folder"));
}

void FrameWindowController::showScreenshots() {
    const QString folder = screenshotsDirectory(platform_);
    QDir().mkpath(folder); // a failure shows in the file browser, not here
    if (platform_.desktop && !platform_.desktop->openUrl(QUrl::fromLocalFile(folder)))
        flash(OPEN_FOLDER_FAILED_MESSAGE);
}

void FrameWindowController::flash(const QString& message) {
    // A message counts its time from when it can be seen. One that comes before the bar
    // exists (trouble found at start-up) or while the frame is hidden is held, and so is
    // whatever comes while held messages are shown, so that each is seen, in order.
    if (!sizeLabel_ || !window_ || !window_->isVisible() || !heldFlashes_.empty()) {
        heldFlashes_.push_back(message);
        if (heldFlashes_.size() == 1) showHeldFlashes();
        return;
    }
    sizeLabel_->setText(message);
    // Its restore is set once the label is drawn: never cancelled, so an earlier flash's
    // restore also clears a later message.
    ++flashesAwaitingSight_;
    sizeLabel_->update();
}

void FrameWindowController::showHeldFlashes() {
    if (heldFlashes_.empty() || !sizeLabel_) return;
    heldFlashSeen_ = false;
    sizeLabel_->setText(heldFlashes_.front());
    sizeLabel_->update();
}

void FrameWindowController::flashSeen() {
    // The controller as the timers' context drops a restore when it is gone.
    for (; flashesAwaitingSight_ > 0; --flashesAwaitingSight_)
        QTimer::singleShot(FLASH_MS, Qt::PreciseTimer, this, [this] {
            // Held messages shown in turn keep their whole time.
            if (heldFlashes_.empty()) updateSizeLabel();
        });
    if (heldFlashes_.empty() || heldFlashSeen_) return;
    heldFlashSeen_ = true;
    QTimer::singleShot(FLASH_MS, Qt::PreciseTimer, this, [this] {
        heldFlashes_.pop_front();
        heldFlashSeen_ = false;
        if (heldFlashes_.empty())
            updateSizeLabel();
        else
            showHeldFlashes();
    });
}

// ---- Global hot key ----

bool FrameWindowController::globalHotkeyEnabled() const {
    return settings_.boolean(settingskeys::globalHotkeyEnabled).value_or(false);
}

void FrameWindowController::registerGlobalHotkeyIfEnabled() {
    unregisterGlobalHotkey();
    lastHotkeyRegistration_ = GlobalHotKey::Registration::unavailable;
    if (!globalHotkeyEnabled() || !platform_.hotKey) return;
    if (!hotKeyConnected_) {
        // Queued, so the capture runs on a later turn of the event loop, never inside
        // the key handling.
        connect(platform_.hotKey.get(), &GlobalHotKey::pressed, this,
                &FrameWindowController::captureRequested, Qt::QueuedConnection);
        hotKeyConnected_ = true;
    }
    lastHotkeyRegistration_ = platform_.hotKey->registerHotKey();
    if (lastHotkeyRegistration_ == GlobalHotKey::Registration::registered)
        registeredHotKey_ = platform_.hotKey.get();
}

void FrameWindowController::unregisterGlobalHotkey() {
    if (!registeredHotKey_) return;
    registeredHotKey_->unregisterHotKey();
    registeredHotKey_ = nullptr;
}

void FrameWindowController::toggleGlobalHotkey(QAction* sender) {
    settings_.setBoolean(settingskeys::globalHotkeyEnabled, !globalHotkeyEnabled());
    const bool on = globalHotkeyEnabled();
    if (sender) sender->setChecked(on);
    registerGlobalHotkeyIfEnabled();
    if (!on)
        flash(QStringLiteral("Global hotkey off"));
    else if (registeredHotKey_)
        flash(QStringLiteral("Global hotkey on (Ctrl+Alt+Super+M)"));
    else if (lastHotkeyRegistration_ == GlobalHotKey::Registration::taken)
        flash(QStringLiteral("Global hotkey unavailable — Ctrl+Alt+Super+M is in use"));
    else
        flash(QStringLiteral("Global hotkey unavailable"));
}
