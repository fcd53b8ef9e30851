#include "core/Layout.h"
#include "core/ScreenCoordinates.h"
#include "platform/Desktop.h"
#include "platform/WindowPlacement.h"
#include "shell/AppDelegate.h"
#include "shell/BarStyle.h"
#include "shell/BarView.h"
#include "shell/FrameGeometry.h"
#include "shell/FrameLayout.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QComboBox>
#include <QEvent>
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

void AppDelegate::buildFrameWindow() {
    window = std::make_unique<OverlayWindow>();
    window->setWindowFlag(Qt::NoDropShadowWindowHint);
    window->setWindowTitle(QStringLiteral("Caselume"));
    setGlobalFrame(window.get(), defaultFrame(portraitRatio(), ::visibleFrame(screenOf(nullptr))));
    connect(window.get(), &OverlayWindow::moved, this, &AppDelegate::windowDidMove);
    // Every show, by start-up, re-open or the end of a capture, puts it on all desktops.
    connect(window.get(), &OverlayWindow::shown, this, [this] {
        if (platform_.desktop) platform_.desktop->joinAllDesktops(window.get());
        // A compositor's shadow would darken the see-through area the user aims with.
        setNoCompositorShadow(window.get());
    });
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window.get(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (appMenu_) appMenu_->popup(window->mapToGlobal(at));
    });
    installMenuKeys(window.get());

    phoneView = new PhoneView(window.get());
    phoneView->setDelegate(this);
    phoneView->setToolTip(QStringLiteral("Drag the bar to move • Double-click to reset size"));
    barView = new BarView(window.get());
    barView->setDelegate(this);
    buildBarControls();
}

void AppDelegate::buildBarControls() {
    sizeLabel = new SizeLabel(barView);
    QFont labelFont = sizeLabel->font();
    labelFont.setPixelSize(11);
    labelFont.setWeight(QFont::Medium);
    sizeLabel->setFont(labelFont);
    sizeLabel->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.85); background: transparent;"));
    sizeLabel->setAlignment(Qt::AlignCenter);

    backdropSwatch = new QPushButton(barView);
    backdropSwatch->setFlat(true);
    backdropSwatch->setFocusPolicy(Qt::NoFocus);
    backdropSwatch->setToolTip(QStringLiteral("Custom backdrop colour — click to pick a new one"));
    connect(backdropSwatch, &QPushButton::clicked, this, &AppDelegate::pickColorFromScreen);

    smallerButton = barButton(barView, QStringLiteral("−"), QStringLiteral("Make phone smaller"));
    connect(smallerButton, &QPushButton::clicked, this, &AppDelegate::makeSmaller);
    largerButton = barButton(barView, QStringLiteral("+"), QStringLiteral("Make phone larger"));
    connect(largerButton, &QPushButton::clicked, this, &AppDelegate::makeLarger);
    rotateButton =
        barButton(barView, QStringLiteral("Rotate"), QStringLiteral("Rotate portrait / landscape (90°)"));
    connect(rotateButton, &QPushButton::clicked, this, &AppDelegate::rotatePhone);
    fitButton =
        barButton(barView, QStringLiteral("Select"), QStringLiteral("Select the webpage content to frame"));
    connect(fitButton, &QPushButton::clicked, this, &AppDelegate::selectContent);

    styleControls_->buildBarPopups(barView, backdropSwatch, phoneView);

    captureButton = barButton(barView, QStringLiteral("Capture"), {}, true);
    connect(captureButton, &QPushButton::clicked, this, &AppDelegate::capture);
    // Not the button's own shortcut: that plays the button's press before `clicked`,
    // which holds the capture back by a tenth of a second.
    // One press, one capture: neither its repeats nor the key still down as the frame
    // comes back start another.
    auto* captureKey = new QShortcut(QKeySequence(Qt::Key_Return), window.get());
    captureKey->setAutoRepeat(false);
    connect(captureKey, &QShortcut::activated, this, [this] {
        if (keyLatch_.take(Qt::Key_Return)) capture();
    });

    hideBtn = barButton(barView, QStringLiteral("✕"), QStringLiteral("Hide the frame (app keeps running)"));
    connect(hideBtn, &QPushButton::clicked, this, &AppDelegate::hideFrame);
}

void AppDelegate::layoutViews() {
    if (!window || !phoneView || !barView) return;
    const Size content{double(window->width()), double(window->height())};
    const FrameLayout frame = frameLayout(content, controlsAbovePhone);
    phoneView->setGeometry(toQtRect(frame.phone, content.height));
    barView->setGeometry(toQtRect(frame.bar, content.height));

    const BarLayout bar = barLayout(frame.bar.width);
    sizeLabel->setGeometry(toQtRect(bar.sizeLabel, BAR_H));
    backdropSwatch->setGeometry(toQtRect(bar.swatch, BAR_H));
    const std::array<QPushButton*, 6> buttons{smallerButton, largerButton,  rotateButton,
                                              fitButton,     captureButton, hideBtn};
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(toQtRect(bar.buttons[i], BAR_H));
    const StyleControls& controls = *styleControls_;
    const std::array<QComboBox*, 3> popups{controls.canvasPopup, controls.backdropPopup, controls.framePopup};
    for (size_t i = 0; i < popups.size(); ++i)
        popups[i]->setGeometry(toQtRect(bar.popups[i], BAR_H));

    updateSizeLabel();
    phoneView->update();
    barView->update();
}

void AppDelegate::updateSizeLabel() {
    if (!sizeLabel || !window) return;
    sizeLabel->setText(sizeLabelText(phoneScreenArea(), window->devicePixelRatioF(), isLandscape, style));
}

void AppDelegate::windowDidMove() {
    if (!window) return;
    const bool above = controlsAboveAfterMove(globalFrame(window.get()), visibleFrame(), controlsAbovePhone);
    if (above == controlsAbovePhone) return;
    controlsAbovePhone = above;
    layoutViews();
}
