#include "core/KeyLatch.h"
#include "core/Layout.h"
#include "core/MenuKeys.h"
#include "core/ScreenCoordinates.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/WindowPlacement.h"
#include "shell/BarStyle.h"
#include "shell/BarView.h"
#include "shell/FrameGeometry.h"
#include "shell/FrameLayout.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"
#include "shell/StyleControls.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace {

QPushButton* barButton(QWidget* bar, const QString& title, const QString& toolTip, bool emphasized = false) {
    auto* button = new QPushButton(title, bar);
    if (!toolTip.isEmpty()) button->setToolTip(toolTip);
    styleToolbarButton(button, emphasized);
    return button;
}

} // namespace

void FrameWindowController::buildWindow() {
    window_ = std::make_unique<OverlayWindow>();
    window_->setWindowFlag(Qt::NoDropShadowWindowHint);
    window_->setWindowTitle(QStringLiteral("Caselume"));
    setGlobalFrame(window_.get(), defaultFrame(portraitRatio(), ::visibleFrame(screenOf(nullptr))));
    connect(window_.get(), &OverlayWindow::moved, this, &FrameWindowController::windowDidMove);
    // Whoever changed the size (our own code, Qt on a screen of another scale, the window
    // manager), the phone, its hole and the bar follow it.
    connect(window_.get(), &OverlayWindow::resized, this, &FrameWindowController::placeViews);
    // Every show, by start-up, re-open or the end of a capture, puts it on all desktops.
    connect(window_.get(), &OverlayWindow::shown, this, [this] {
        if (platform_.desktop) platform_.desktop->joinAllDesktops(window_.get());
        // A compositor's shadow would darken the see-through area the user aims with.
        setNoCompositorShadow(window_.get());
    });
    window_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window_.get(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { emit contextMenuRequested(window_->mapToGlobal(at)); });
    menuKeys_.installMenuKeys(window_.get());

    phoneView_ = new PhoneView(window_.get());
    phoneView_->setDelegate(this);
    phoneView_->setToolTip(QStringLiteral("Drag the bar to move • Double-click to reset size"));
    barView_ = new BarView(window_.get());
    barView_->setDelegate(this);
    buildBarControls();
    layoutViews();
    styleControls_->refreshStyleControls();
    showHeldFlashes();
}

void FrameWindowController::buildBarControls() {
    sizeLabel_ = new SizeLabel(barView_);
    QFont labelFont = sizeLabel_->font();
    labelFont.setPixelSize(11);
    labelFont.setWeight(QFont::Medium);
    sizeLabel_->setFont(labelFont);
    sizeLabel_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.85); background: transparent;"));
    sizeLabel_->setAlignment(Qt::AlignCenter);
    connect(sizeLabel_, &SizeLabel::drawn, this, &FrameWindowController::flashSeen);

    backdropSwatch_ = new QPushButton(barView_);
    backdropSwatch_->setFlat(true);
    backdropSwatch_->setFocusPolicy(Qt::NoFocus);
    backdropSwatch_->setToolTip(QStringLiteral("Custom backdrop colour — click to pick a new one"));
    connect(backdropSwatch_, &QPushButton::clicked, this, &FrameWindowController::pickColorRequested);

    auto add = [this](BarButton which, const QString& title, const QString& toolTip,
                      bool emphasized = false) {
        QPushButton* made = barButton(barView_, title, toolTip, emphasized);
        buttons_[int(which)] = made;
        return made;
    };
    connect(add(BarButton::smaller, QStringLiteral("−"), QStringLiteral("Make phone smaller")),
            &QPushButton::clicked, this, &FrameWindowController::makeSmaller);
    connect(add(BarButton::larger, QStringLiteral("+"), QStringLiteral("Make phone larger")),
            &QPushButton::clicked, this, &FrameWindowController::makeLarger);
    connect(
        add(BarButton::rotate, QStringLiteral("Rotate"), QStringLiteral("Rotate portrait / landscape (90°)")),
        &QPushButton::clicked, this, &FrameWindowController::rotatePhone);
    connect(add(BarButton::select, QStringLiteral("Select"),
                QStringLiteral("Select the webpage content to frame")),
            &QPushButton::clicked, this, &FrameWindowController::selectContentRequested);

    styleControls_->buildBarPopups(barView_, backdropSwatch_, phoneView_);

    connect(add(BarButton::capture, QStringLiteral("Capture"), {}, true), &QPushButton::clicked, this,
            &FrameWindowController::captureRequested);
    // Not the button's own shortcut: that plays the button's press before `clicked`,
    // which holds the capture back by a tenth of a second.
    // One press, one capture: neither its repeats nor the key still down as the frame
    // comes back start another.
    auto* captureKey = new QShortcut(QKeySequence(Qt::Key_Return), window_.get());
    captureKey->setAutoRepeat(false);
    connect(captureKey, &QShortcut::activated, this, [this] {
        if (keyLatch_.take(Qt::Key_Return)) emit captureRequested();
    });

    connect(add(BarButton::hide, QStringLiteral("✕"), QStringLiteral("Hide the frame (app keeps running)")),
            &QPushButton::clicked, this, &FrameWindowController::hideFrame);
}

void FrameWindowController::layoutViews() {
    if (!window_ || !phoneView_ || !barView_) return;
    placeViews();
    updateSizeLabel();
    phoneView_->update();
    barView_->update();
}

void FrameWindowController::placeViews() {
    // Not while the window is being built.
    if (!window_ || !phoneView_ || !barView_ || !sizeLabel_ || !styleControls_->framePopup) return;
    const Size content{double(window_->width()), double(window_->height())};
    const FrameLayout frame = frameLayout(content, barAbove_);
    phoneView_->setGeometry(toQtRect(frame.phone, content.height));
    barView_->setGeometry(toQtRect(frame.bar, content.height));

    const BarLayout bar = barLayout(frame.bar.width);
    // The label spans the room a long message may take; its one line stays where the
    // size text stands.
    const QRect messageArea = toQtRect(bar.messageArea, BAR_H);
    sizeLabel_->setGeometry(messageArea);
    sizeLabel_->setOneLineBand(QRectF(toQtRect(bar.sizeLabel, BAR_H)).translated(-messageArea.topLeft()));
    backdropSwatch_->setGeometry(toQtRect(bar.swatch, BAR_H));
    for (size_t i = 0; i < std::size(buttons_); ++i)
        buttons_[i]->setGeometry(toQtRect(bar.buttons[i], BAR_H));
    const StyleControls& controls = *styleControls_;
    const std::array<QComboBox*, 3> popups{controls.canvasPopup, controls.backdropPopup, controls.framePopup};
    for (size_t i = 0; i < popups.size(); ++i)
        popups[i]->setGeometry(toQtRect(bar.popups[i], BAR_H));
}

void FrameWindowController::updateSizeLabel() {
    if (!sizeLabel_ || !window_) return;
    // A held message not yet seen keeps its place until it has been.
    if (!heldFlashes_.empty() && !heldFlashSeen_) return;
    sizeLabel_->setText(sizeLabelText(phoneScreenArea(), window_->devicePixelRatioF(), isLandscape_, style_));
}

void FrameWindowController::windowDidMove() {
    if (!window_) return;
    // Judged at the frame's own size: not at one Qt gives it for a moment on the way to
    // a screen of another scale, which can hang below the screen when the frame does not.
    Rect frame = globalFrame(window_.get());
    const double height = window_->sizeInPoints().height();
    frame = {frame.x, frame.maxY() - height, double(window_->sizeInPoints().width()), height};
    const bool above = controlsAboveAfterMove(frame, visibleFrame(), barAbove_);
    if (above == barAbove_) return;
    barAbove_ = above;
    layoutViews();
}
