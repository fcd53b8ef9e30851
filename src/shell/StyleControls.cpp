#include "core/BringToFront.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"
#include "shell/BarStyle.h"
#include "shell/PhoneView.h"
#include "shell/ShortTitlePopUp.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>

namespace {

template <class E> std::optional<E> decode(const QVariant& tag) {
    bool ok = false;
    const int raw = tag.toInt(&ok);
    if (!ok || !tag.isValid()) return std::nullopt;
    return fromRawValue<E>(raw);
}

// The pop-up's selected item's tag; none without a selection.
QVariant selectedTag(const QComboBox* popup) {
    if (!popup || popup->currentIndex() < 0) return {};
    return popup->currentData();
}

void selectTag(QComboBox* popup, int tag) {
    if (!popup) return;
    const int index = popup->findData(tag);
    if (index >= 0) popup->setCurrentIndex(index);
}

template <class E, class Title> void fillPopup(QComboBox* popup, Title titleOf) {
    for (E value : allCases<E>())
        popup->addItem(titleOf(value), rawValue(value));
}

void checkTagged(const QList<QAction*>& items, int raw) {
    for (QAction* item : items)
        item->setChecked(item->data().toInt() == raw);
}

} // namespace

void AppDelegate::addRoundedCornersItem(QComboBox* popup) {
    popup->insertSeparator(popup->count());
    popup->addItem(QStringLiteral("Rounded corners"));
    popup->setItemData(popup->count() - 1, roundedCornersTag);
}

void AppDelegate::markRoundedItem(QComboBox* popup) {
    if (!popup) return;
    const int index = popup->findText(QStringLiteral("Rounded corners"), Qt::MatchExactly);
    if (index >= 0)
        popup->setItemData(index, style.roundedBackdrop ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void AppDelegate::attachStylePopups(const StylePopups& popups) {
    if (QComboBox* canvas = popups.canvas) {
        fillPopup<CanvasSize>(canvas, [](CanvasSize c) { return menuTitle(c); });
        connect(canvas, &QComboBox::activated, this, [this, canvas] { canvasPopupChanged(canvas); });
    }
    if (QComboBox* backdrop = popups.backdrop) {
        fillPopup<Backdrop>(backdrop, [](Backdrop b) { return title(b); });
        addRoundedCornersItem(backdrop);
        connect(backdrop, &QComboBox::activated, this, [this, backdrop] { backdropPopupChanged(backdrop); });
    }
    if (QComboBox* frame = popups.frame) {
        fillPopup<FrameFinish>(frame, [](FrameFinish f) { return title(f); });
        connect(frame, &QComboBox::activated, this, [this, frame] { framePopupChanged(frame); });
    }
}

void AppDelegate::showStyleIn(const StylePopups& popups) {
    selectTag(popups.canvas, rawValue(style.canvas));
    selectTag(popups.backdrop, rawValue(style.backdrop));
    markRoundedItem(popups.backdrop);
    selectTag(popups.frame, rawValue(style.finish));
}

void AppDelegate::changeStyle(const StyleConfig& newStyle) {
    style = newStyle;
    style.save(settings());
    refreshStyleControls();
    resizeWindowForCurrentRatio();
}

void AppDelegate::applyStyleChange(const std::function<void(StyleConfig&)>& change, const QString& message,
                                   StyleRefit refit) {
    change(style);
    style.save(settings());
    refreshStyleControls();
    // Resized before the flash, so the layout's size text does not replace the message.
    if (refit == StyleRefit::refitFrame) resizeWindowForCurrentRatio();
    if (!message.isEmpty()) flash(message);
    rerenderPreviewIfNeeded();
}

void AppDelegate::refreshStyleControls() {
    if (canvasPopup) {
        selectTag(canvasPopup, rawValue(style.canvas));
        if (auto* shortTitled = qobject_cast<ShortTitlePopUp*>(canvasPopup))
            shortTitled->setShortTitle(title(style.canvas));
        canvasPopup->update();
    }
    selectTag(backdropPopup, rawValue(style.backdrop));
    markRoundedItem(backdropPopup);
    if (roundedMenuItem) roundedMenuItem->setChecked(style.roundedBackdrop);
    if (backdropSwatch) {
        backdropSwatch->setVisible(style.backdrop == Backdrop::custom);
        backdropSwatch->setStyleSheet(swatchStyleSheet(style.customBackdropColor));
    }
    selectTag(framePopup, rawValue(style.finish));
    checkTagged(canvasMenuItems, rawValue(style.canvas));
    checkTagged(backdropMenuItems, rawValue(style.backdrop));
    checkTagged(finishMenuItems, rawValue(style.finish));
    checkTagged(modelMenuItems, rawValue(style.model));
    if (islandMenuItem) islandMenuItem->setChecked(style.island);
    if (phoneView) {
        phoneView->setFinish(style.finish);
        phoneView->setShowIsland(style.island && hasDynamicIsland(style.model) &&
                                 style.finish != FrameFinish::none);
        phoneView->update();
    }
}

void AppDelegate::canvasPopupChanged(QComboBox* sender) {
    if (auto canvas = decode<CanvasSize>(selectedTag(sender))) applyCanvas(*canvas);
}

void AppDelegate::backdropPopupChanged(QComboBox* sender) {
    const QVariant tag = selectedTag(sender);
    if (tag.isValid() && tag.toInt() == roundedCornersTag) {
        toggleRoundedBackdrop();
        return;
    }
    if (auto backdrop = decode<Backdrop>(tag)) applyBackdrop(*backdrop);
}

void AppDelegate::framePopupChanged(QComboBox* sender) {
    if (auto finish = decode<FrameFinish>(selectedTag(sender))) applyFinish(*finish);
}

void AppDelegate::canvasMenuChanged(QAction* sender) {
    if (auto canvas = decode<CanvasSize>(sender->data())) applyCanvas(*canvas);
}

void AppDelegate::backdropMenuChanged(QAction* sender) {
    if (auto backdrop = decode<Backdrop>(sender->data())) applyBackdrop(*backdrop);
}

void AppDelegate::finishMenuChanged(QAction* sender) {
    if (auto finish = decode<FrameFinish>(sender->data())) applyFinish(*finish);
}

void AppDelegate::modelMenuChanged(QAction* sender) {
    if (auto model = decode<ModelPreset>(sender->data())) applyModel(*model);
}

void AppDelegate::applyCanvas(CanvasSize canvas) {
    applyStyleChange([canvas](StyleConfig& s) { s.canvas = canvas; },
                     QStringLiteral("Canvas: ") + title(canvas));
}

void AppDelegate::applyBackdrop(Backdrop backdrop) {
    applyStyleChange([backdrop](StyleConfig& s) { s.backdrop = backdrop; },
                     QStringLiteral("Backdrop: ") + title(backdrop));
    if (backdrop == Backdrop::custom) pickCustomBackdropColor();
}

void AppDelegate::applyFinish(FrameFinish finish) {
    applyStyleChange([finish](StyleConfig& s) { s.finish = finish; },
                     QStringLiteral("Frame: ") + title(finish));
}

void AppDelegate::applyModel(ModelPreset model) {
    applyStyleChange([model](StyleConfig& s) { s.model = model; }, QStringLiteral("Model: ") + title(model),
                     StyleRefit::refitFrame);
}

void AppDelegate::toggleRoundedBackdrop() {
    const bool on = !style.roundedBackdrop;
    applyStyleChange([on](StyleConfig& s) { s.roundedBackdrop = on; },
                     on ? QStringLiteral("Rounded corners on") : QStringLiteral("Rounded corners off"));
}

void AppDelegate::toggleIsland(QAction*) {
    const bool on = !style.island;
    applyStyleChange([on](StyleConfig& s) { s.island = on; },
                     on ? QStringLiteral("Dynamic Island on")
                        : QStringLiteral("Dynamic Island off — clean screen"));
}

void AppDelegate::pickCustomBackdropColor() {
    if (!colorPanel_) {
        colorPanel_ = std::make_unique<QColorDialog>();
        colorPanel_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        colorPanel_->setWindowTitle(QStringLiteral("Colors"));
        // Above the floating frame, like the frame itself.
        colorPanel_->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Every change the user makes applies at once, for the rest of the run.
        connect(colorPanel_.get(), &QColorDialog::currentColorChanged, this,
                &AppDelegate::customBackdropColorChanged);
        installMenuKeys(colorPanel_.get());
    }
    const RGBColor& c = style.customBackdropColor;
    {
        // Showing the current colour is not a change by the user.
        const QSignalBlocker quiet(colorPanel_.get());
        colorPanel_->setCurrentColor(
            QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    }
    bringToFront(colorPanel_.get());
}

void AppDelegate::customBackdropColorChanged(const QColor& color) {
    const RGBColor picked{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    applyStyleChange(
        [picked](StyleConfig& s) {
            s.customBackdropColor = picked;
            s.backdrop = Backdrop::custom;
        },
        {});
}
