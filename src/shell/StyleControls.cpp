/*
 * Keeps the live style, its saved copy and the controls that show it in step. Pop-ups and menu
 * entries carry an enum's raw value as their tag; a user's pick is decoded from it and goes to an
 * apply or toggle method. Those methods end in applyStyleChange, which edits the style, saves it
 * and calls refreshStyleControls to write the result back to the bar, the menu and the phone.
 * Writing back relies on Qt signals that only a user's action sends, so it does not start another
 * change.
 */
#include "shell/StyleControls.h"

#include "core/BringToFront.h"
#include "core/FrameWindowControl.h"
#include "core/MenuKeys.h"
#include "platform/Settings.h"
#include "shell/BarStyle.h"
#include "shell/PhoneView.h"
#include "shell/ShortTitlePopUp.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace {

// Gives none for a tag that is missing or not a number, and leaves unknown numbers to
// fromRawValue. The change handlers then do nothing.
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

// A tag that no item carries leaves the selection as it was. setCurrentIndex does not send
// activated, the signal the handlers listen to, so showing a value is not taken for a pick.
void selectTag(QComboBox* popup, int tag) {
    if (!popup) return;
    const int index = popup->findData(tag);
    if (index >= 0) popup->setCurrentIndex(index);
}

// The raw value stored with each item is what selectTag searches for and decode reads back, so the
// order of the items carries no meaning.
template <class E, class Title> void fillPopup(QComboBox* popup, Title titleOf) {
    for (E value : allCases<E>())
        popup->addItem(titleOf(value), rawValue(value));
}

void checkTagged(const QList<QAction*>& items, int raw) {
    for (QAction* item : items)
        item->setChecked(item->data().toInt() == raw);
}

// A style list entry: its tag is the case's raw value, checked for the live case. The
// entries of one list are radio items: one choice of several.
template <class E, class Title>
void addStyleEntries(QMenu* submenu, QList<QAction*>& field, E current, Title titleOf,
                     const std::function<void(QAction*)>& handler,
                     const std::function<void(E)>& beforeEntry = {}) {
    // The group is a child of the submenu and is deleted with it.
    auto* choices = new QActionGroup(submenu);
    choices->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (E value : allCases<E>()) {
        // Runs before the entry is added, so a separator made here lands above that entry.
        if (beforeEntry) beforeEntry(value);
        QAction* item = submenu->addAction(titleOf(value));
        item->setData(rawValue(value));
        item->setCheckable(true);
        choices->addAction(item);
        item->setChecked(value == current);
        // Uses triggered, not toggled: setChecked sends only the latter, so refreshing the marks
        // does not run the handler. The handler is copied into the lambda because the reference
        // passed in may be gone by the time of a click.
        QObject::connect(item, &QAction::triggered, submenu, [handler, item] { handler(item); });
        field.append(item);
    }
}

} // namespace

StyleControls::StyleControls(Settings& settings, StyleConfig& style, FrameWindowControl& frame, MenuKeys& menuKeys,
                             QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , style_(style)
    , frame_(frame)
    , menuKeys_(menuKeys) {}

StyleControls::~StyleControls() = default;

// Must run before the bar can show anything, as it sets the pointers refreshStyleControls writes
// to. The pop-ups are filled and connected here, but the live values are selected only at the next
// refresh.
void StyleControls::buildBarPopups(QWidget* bar, QPushButton* swatch, PhoneView* phoneView) {
    backdropSwatch_ = swatch;
    phoneView_ = phoneView;
    canvasPopup = new ShortTitlePopUp(bar);
    canvasPopup->setToolTip(QStringLiteral("Canvas size for the finished image"));
    backdropPopup = new QComboBox(bar);
    backdropPopup->setToolTip(QStringLiteral("Backdrop behind the phone"));
    framePopup = new QComboBox(bar);
    framePopup->setToolTip(QStringLiteral("Frame finish (color)"));
    attachStylePopups({canvasPopup, backdropPopup, framePopup});
    for (QComboBox* popup : {canvasPopup, backdropPopup, framePopup})
        styleStylePopup(popup);
}

void StyleControls::registerCommands(CommandTable& table) {
    using enum MenuRow;
    // Builds the submenu filler shared by the plain lists. The field is a pointer to the member
    // list that will hold the entries, and the enum type is taken from the current value, so a
    // call names neither separately.
    auto entries = [this](auto field, auto current, auto titleOf, void (StyleControls::*changed)(QAction*)) {
        using E = decltype(current);
        return [this, field, current, titleOf, changed](QMenu* submenu) {
            addStyleEntries<E>(submenu, this->*field, current, titleOf,
                               [this, changed](QAction* item) { (this->*changed)(item); });
        };
    };
    table.add(canvasSize,
              {.title = QStringLiteral("Canvas Size"),
               .fillSubmenu = entries(
                   &StyleControls::canvasMenuItems, style_.canvas, [](CanvasSize c) { return menuTitle(c); },
                   &StyleControls::canvasMenuChanged)});
    table.add(backdrop,
              {.title = QStringLiteral("Backdrop"), .fillSubmenu = [this](QMenu* submenu) {
                   addStyleEntries<Backdrop>(
                       submenu, backdropMenuItems, style_.backdrop, [](Backdrop b) { return title(b); },
                       [this](QAction* item) { backdropMenuChanged(item); },
                       [submenu](Backdrop b) {
                           // Sets off the groups of backdrops with a line above solidWhite and one
                           // above custom.
                           if (b == Backdrop::solidWhite || b == Backdrop::custom) submenu->addSeparator();
                       });
                   submenu->addSeparator();
                   // Stands outside the radio group, because rounding combines with any backdrop.
                   // The pointer is kept so that refreshStyleControls can set the mark when the
                   // pop-up changes the same setting.
                   roundedMenuItem = submenu->addAction(QStringLiteral("Rounded Corners"));
                   roundedMenuItem->setCheckable(true);
                   roundedMenuItem->setChecked(style_.roundedBackdrop);
                   connect(roundedMenuItem, &QAction::triggered, this, [this] { toggleRoundedBackdrop(); });
               }});
    table.add(frameFinish, {.title = QStringLiteral("Frame Finish"),
                            .fillSubmenu = entries(
                                &StyleControls::finishMenuItems, style_.finish,
                                [](FrameFinish f) { return title(f); }, &StyleControls::finishMenuChanged)});
    table.add(iPhoneModel, {.title = QStringLiteral("iPhone Model"),
                            .fillSubmenu = entries(
                                &StyleControls::modelMenuItems, style_.model,
                                [](ModelPreset m) { return title(m); }, &StyleControls::modelMenuChanged)});
    // The address in keptIn names the pointer that refreshStyleControls tests and checks; while it
    // is null the refresh skips this item.
    table.add(dynamicIsland, {.title = QStringLiteral("Dynamic Island"),
                              .handler = [this](QAction* item) { toggleIsland(item); },
                              .checkable = true,
                              .checked = style_.island,
                              .keptIn = &islandMenuItem});
    table.add(customBackdropColor, {.title = QStringLiteral("Custom Backdrop Color…"),
                                    .handler = [this](QAction*) { pickCustomBackdropColor(); }});
}

// Has to follow fillPopup so the row sits below the backdrops. Its tag goes in the same data role
// as theirs, which is how backdropPopupChanged recognises it.
void StyleControls::addRoundedCornersItem(QComboBox* popup) {
    popup->insertSeparator(popup->count());
    popup->addItem(QStringLiteral("Rounded corners"));
    popup->setItemData(popup->count() - 1, roundedCornersTag);
}

// Finds the row by its text, which must match the one given in addRoundedCornersItem. The state is
// shown as a check mark because the row is a switch and not a value that can stay selected.
void StyleControls::markRoundedItem(QComboBox* popup) {
    if (!popup) return;
    const int index = popup->findText(QStringLiteral("Rounded corners"), Qt::MatchExactly);
    if (index >= 0)
        popup->setItemData(index, style_.roundedBackdrop ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Null members are skipped, so a caller may offer fewer than three pop-ups. The activated signal
// comes only from a user's pick, and also when the same item is picked again; currentIndexChanged
// would fire from selectTag too.
void StyleControls::attachStylePopups(const StylePopups& popups) {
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

// Serves pop-ups handed in by the caller. refreshStyleControls reaches only the bar's own three,
// so any other set has to be shown through here after a change.
void StyleControls::showStyleIn(const StylePopups& popups) {
    selectTag(popups.canvas, rawValue(style_.canvas));
    selectTag(popups.backdrop, rawValue(style_.backdrop));
    markRoundedItem(popups.backdrop);
    selectTag(popups.frame, rawValue(style_.finish));
}

// The one path by which this class edits the style. The edit comes first because saving,
// refreshing and the receivers of both signals should find the new values. An empty message leaves
// the size text alone, and the steps choose which of the two signals are sent.
void StyleControls::applyStyleChange(const std::function<void(StyleConfig&)>& change, const QString& message,
                                     StyleChangeSteps steps) {
    change(style_);
    style_.save(settings_);
    refreshStyleControls();
    // Resized before the flash, so the layout's size text does not replace the message.
    if (steps.refitFrame) emit frameRefitNeeded();
    if (!message.isEmpty()) frame_.flash(message);
    if (steps.redrawPreview) emit previewRedrawNeeded();
}

void StyleControls::changeStyle(const StyleConfig& newStyle) {
    // Another model would refit the frame, which a recording holds still: the rest of
    // the style changes, the model stays.
    const bool keepModel = frame_.geometryLocked();
    // The lambda may hold newStyle by reference, since applyStyleChange runs it before returning
    // and does not keep it.
    applyStyleChange(
        [&newStyle, keepModel](StyleConfig& s) {
            // Read before the assignment below, which overwrites the whole style, model included.
            const ModelPreset model = s.model;
            s = newStyle;
            if (keepModel) s.model = model;
        },
        {}, {.refitFrame = true, .redrawPreview = false});
}

// Writes the style to whatever controls exist. Each pointer is tested, here or in the helper
// called, and the menu lists may be empty, so this can run before the bar or the menu is built.
void StyleControls::refreshStyleControls() {
    if (canvasPopup) {
        selectTag(canvasPopup, rawValue(style_.canvas));
        // The opened list shows menuTitle for each size, while the closed button shows the text
        // from title.
        if (auto* shortTitled = qobject_cast<ShortTitlePopUp*>(canvasPopup))
            shortTitled->setShortTitle(title(style_.canvas));
        canvasPopup->update();
    }
    selectTag(backdropPopup, rawValue(style_.backdrop));
    markRoundedItem(backdropPopup);
    if (roundedMenuItem) roundedMenuItem->setChecked(style_.roundedBackdrop);
    if (backdropSwatch_) {
        // The swatch is visible only for the custom backdrop, but its colour is kept current while
        // hidden.
        backdropSwatch_->setVisible(style_.backdrop == Backdrop::custom);
        backdropSwatch_->setStyleSheet(swatchStyleSheet(style_.customBackdropColor));
    }
    selectTag(framePopup, rawValue(style_.finish));
    checkTagged(canvasMenuItems, rawValue(style_.canvas));
    checkTagged(backdropMenuItems, rawValue(style_.backdrop));
    checkTagged(finishMenuItems, rawValue(style_.finish));
    checkTagged(modelMenuItems, rawValue(style_.model));
    if (islandMenuItem) islandMenuItem->setChecked(style_.island);
    if (phoneView_) {
        phoneView_->setFinish(style_.finish);
        // Three conditions must hold: the switch is on, the model has an island and the finish is
        // not none. The menu item above shows the switch alone, so it can be checked while the
        // phone draws no island.
        phoneView_->setShowIsland(style_.island && hasDynamicIsland(style_.model) &&
                                  style_.finish != FrameFinish::none);
        phoneView_->update();
    }
}

void StyleControls::canvasPopupChanged(QComboBox* sender) {
    if (auto canvas = decode<CanvasSize>(selectedTag(sender))) applyCanvas(*canvas);
}

void StyleControls::backdropPopupChanged(QComboBox* sender) {
    const QVariant tag = selectedTag(sender);
    // Tested before decoding, as this row is not a backdrop. The pick has already moved the
    // pop-up's selection onto the row; for the bar's pop-up, the refresh inside
    // toggleRoundedBackdrop selects the real backdrop again.
    if (tag.isValid() && tag.toInt() == roundedCornersTag) {
        toggleRoundedBackdrop();
        return;
    }
    if (auto backdrop = decode<Backdrop>(tag)) applyBackdrop(*backdrop);
}

void StyleControls::framePopupChanged(QComboBox* sender) {
    if (auto finish = decode<FrameFinish>(selectedTag(sender))) applyFinish(*finish);
}

// Ends in the same applyCanvas as the pop-up's handler, so a pick has the same effect from either
// place; the other menu handlers pair up likewise.
void StyleControls::canvasMenuChanged(QAction* sender) {
    if (auto canvas = decode<CanvasSize>(sender->data())) applyCanvas(*canvas);
}

void StyleControls::backdropMenuChanged(QAction* sender) {
    if (auto backdrop = decode<Backdrop>(sender->data())) applyBackdrop(*backdrop);
}

void StyleControls::finishMenuChanged(QAction* sender) {
    if (auto finish = decode<FrameFinish>(sender->data())) applyFinish(*finish);
}

void StyleControls::modelMenuChanged(QAction* sender) {
    if (auto model = decode<ModelPreset>(sender->data())) applyModel(*model);
}

void StyleControls::applyCanvas(CanvasSize canvas) {
    applyStyleChange([canvas](StyleConfig& s) { s.canvas = canvas; },
                     QStringLiteral("Canvas: ") + title(canvas));
}

// Picking custom applies it with the colour already stored and then opens the panel. Picking it
// again while it is live also gets here, which is how the user reopens a closed panel.
void StyleControls::applyBackdrop(Backdrop backdrop) {
    applyStyleChange([backdrop](StyleConfig& s) { s.backdrop = backdrop; },
                     QStringLiteral("Backdrop: ") + title(backdrop));
    if (backdrop == Backdrop::custom) pickCustomBackdropColor();
}

void StyleControls::applyFinish(FrameFinish finish) {
    applyStyleChange([finish](StyleConfig& s) { s.finish = finish; },
                     QStringLiteral("Frame: ") + title(finish));
}

void StyleControls::applyModel(ModelPreset model) {
    // Another model refits the frame: refused like every other change of its geometry
    // while a recording runs. The menu goes back to the model in use.
    if (frame_.geometryLocked()) {
        // The click has already moved the radio mark to the refused model, and nothing in the
        // style changed, so a refresh alone puts the mark back.
        refreshStyleControls();
        return;
    }
    applyStyleChange([model](StyleConfig& s) { s.model = model; }, QStringLiteral("Model: ") + title(model),
                     {.refitFrame = true});
}

// Works from the stored style rather than from the control clicked. The menu item has flipped its
// own mark by then, and the refresh sets both it and the pop-up's mark to the new value.
void StyleControls::toggleRoundedBackdrop() {
    const bool on = !style_.roundedBackdrop;
    applyStyleChange([on](StyleConfig& s) { s.roundedBackdrop = on; },
                     on ? QStringLiteral("Rounded corners on") : QStringLiteral("Rounded corners off"));
}

// The sender is not needed: the new state is the opposite of the stored one, and the refresh sets
// the item's mark from it.
void StyleControls::toggleIsland(QAction*) {
    const bool on = !style_.island;
    applyStyleChange([on](StyleConfig& s) { s.island = on; },
                     on ? QStringLiteral("Dynamic Island on")
                        : QStringLiteral("Dynamic Island off — clean screen"));
}

void StyleControls::pickCustomBackdropColor() {
    // Built at the first use and then kept, so the options and the connection below are set up
    // once and later calls only load the colour and raise the panel.
    if (!colorPanel_) {
        colorPanel_ = std::make_unique<QColorDialog>();
        colorPanel_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        colorPanel_->setWindowTitle(QStringLiteral("Colors"));
        // Above the floating frame, like the frame itself.
        colorPanel_->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Every change the user makes applies at once, for the rest of the run.
        connect(colorPanel_.get(), &QColorDialog::currentColorChanged, this,
                &StyleControls::customBackdropColorChanged);
        menuKeys_.installMenuKeys(colorPanel_.get());
    }
    const RGBColor& c = style_.customBackdropColor;
    {
        // Showing the current colour is not a change by the user.
        const QSignalBlocker quiet(colorPanel_.get());
        colorPanel_->setCurrentColor(
            QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    }
    bringToFront(colorPanel_.get());
}

// Runs for each colour the panel reports, so it passes no message. It also sets the backdrop: with
// the panel still open after a switch to solidWhite, the next colour picked brings custom back. It
// calls applyStyleChange directly because applyBackdrop would open and raise the panel again at
// every change.
void StyleControls::customBackdropColorChanged(const QColor& color) {
    const RGBColor picked{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    applyStyleChange(
        [picked](StyleConfig& s) {
            s.customBackdropColor = picked;
            s.backdrop = Backdrop::custom;
        },
        {});
}
