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
    style.canvas = canvas;
    style.save(settings());
    refreshStyleControls();
    flash(QStringLiteral("Canvas: ") + title(canvas));
    rerenderPreviewIfNeeded();
}

void AppDelegate::applyBackdrop(Backdrop backdrop) {
    style.backdrop = backdrop;
    style.save(settings());
    refreshStyleControls();
    flash(QStringLiteral("Backdrop: ") + title(backdrop));
    rerenderPreviewIfNeeded();
    if (backdrop == Backdrop::custom) pickCustomBackdropColor();
}

void AppDelegate::applyFinish(FrameFinish finish) {
    style.finish = finish;
    style.save(settings());
    refreshStyleControls();
    flash(QStringLiteral("Frame: ") + title(finish));
    rerenderPreviewIfNeeded();
}

void AppDelegate::applyModel(ModelPreset model) {
    style.model = model;
    style.save(settings());
    refreshStyleControls();
    // Resized before the flash, so the layout's size text does not replace the message.
    resizeWindowForCurrentRatio();
    flash(QStringLiteral("Model: ") + title(model));
    rerenderPreviewIfNeeded();
}

void AppDelegate::toggleRoundedBackdrop() {
    style.roundedBackdrop = !style.roundedBackdrop;
    style.save(settings());
    refreshStyleControls();
    refreshPreviewPopups();
    flash(style.roundedBackdrop ? QStringLiteral("Rounded corners on")
                                : QStringLiteral("Rounded corners off"));
    rerenderPreviewIfNeeded();
}

void AppDelegate::toggleIsland(QAction*) {
    style.island = !style.island;
    style.save(settings());
    refreshStyleControls();
    flash(style.island ? QStringLiteral("Dynamic Island on")
                       : QStringLiteral("Dynamic Island off — clean screen"));
    rerenderPreviewIfNeeded();
}

void AppDelegate::pickCustomBackdropColor() {
    if (!colorPanel_) {
        colorPanel_ = new QColorDialog();
        colorPanel_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        colorPanel_->setWindowTitle(QStringLiteral("Colors"));
        // Above the floating frame, like the frame itself.
        colorPanel_->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Every change the user makes applies at once, for the rest of the run.
        connect(colorPanel_, &QColorDialog::currentColorChanged, this,
                &AppDelegate::customBackdropColorChanged);
        installMenuKeys(colorPanel_);
    }
    const RGBColor& c = style.customBackdropColor;
    {
        // Showing the current colour is not a change by the user.
        const QSignalBlocker quiet(colorPanel_);
        colorPanel_->setCurrentColor(
            QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    }
    colorPanel_->show();
    colorPanel_->raise();
    colorPanel_->activateWindow();
}

void AppDelegate::customBackdropColorChanged(const QColor& color) {
    style.customBackdropColor = {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    style.backdrop = Backdrop::custom;
    style.save(settings());
    refreshStyleControls();
    rerenderPreviewIfNeeded();
}
