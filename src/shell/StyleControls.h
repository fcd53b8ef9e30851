#pragma once
// The controls of the live style: the bar's three pop-ups, the style rows of the
// application menu, the custom backdrop colour panel, and the one road by which a choice
// in any of them (or a feature's new style) becomes the live style. Main thread.
#include "core/CommandTable.h"
#include "core/StyleControl.h"
#include "style/StyleConfig.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FrameWindowControl;
class MenuKeys;
class PhoneView;
class QAction;
class QColor;
class QColorDialog;
class QComboBox;
class QPushButton;
class QWidget;
class Settings;

// How far one change of the live style reaches beyond storing it and showing it in
// every control.
struct StyleChangeSteps {
    // The frame takes the live model's screen ratio, before the flash so the flash is
    // not replaced by the layout's size text.
    bool refitFrame = false;
    // An open preview takes the new style.
    bool redrawPreview = true;
};

class StyleControls : public QObject, public StyleControl {
    Q_OBJECT
  public:
    // The tag of a backdrop pop-up's "Rounded corners" item, outside every raw value.
    static constexpr int roundedCornersTag = 9001;

    // `style` is the controller's live style, which only this object writes.
    StyleControls(Settings& settings, StyleConfig& style, FrameWindowControl& frame, MenuKeys& menuKeys,
                  QObject* parent = nullptr);
    ~StyleControls() override;

    // Builds the bar's three pop-ups inside `bar`. The bar's colour swatch and the phone
    // view show the style too; all of them belong to the frame window, which outlives
    // this object.
    void buildBarPopups(QWidget* bar, QPushButton* swatch, PhoneView* phoneView);
    // Puts the style rows (the four lists, Dynamic Island, the custom colour) into the
    // application menu's table.
    void registerCommands(CommandTable& table);

    // One change of the live style: stored, shown by every control, the frame refitted
    // when asked, flashed (an empty message is not) and an open preview redrawn.
    void applyStyleChange(const std::function<void(StyleConfig&)>& change, const QString& message,
                          StyleChangeSteps steps = {});
    // A feature's new style (an import's restored snapshot, a picked colour): stored,
    // shown and the frame refitted, without a flash or a preview redraw.
    void changeStyle(const StyleConfig& newStyle) override;

    // Brings the bar, the menu and the phone view in line with the live style.
    void refreshStyleControls();
    // Fills a window's style pop-ups and connects them to the style commands.
    void attachStylePopups(const StylePopups& popups) override;
    // Brings a window's style pop-ups in line with the live style.
    void showStyleIn(const StylePopups& popups) override;
    void addRoundedCornersItem(QComboBox* popup);
    void markRoundedItem(QComboBox* popup);

    void canvasPopupChanged(QComboBox* sender);
    void backdropPopupChanged(QComboBox* sender);
    void framePopupChanged(QComboBox* sender);
    void canvasMenuChanged(QAction* sender);
    void backdropMenuChanged(QAction* sender);
    void finishMenuChanged(QAction* sender);
    void modelMenuChanged(QAction* sender);
    void toggleIsland(QAction* sender);
    void toggleRoundedBackdrop();
    void pickCustomBackdropColor();
    void customBackdropColorChanged(const QColor& color);
    void applyCanvas(CanvasSize canvas);
    void applyBackdrop(Backdrop backdrop);
    void applyFinish(FrameFinish finish);
    void applyModel(ModelPreset model);

    // The colour panel, once it has been opened.
    QColorDialog* colorPanel() const { return colorPanel_.get(); }

    // The bar's pop-ups, children of the bar.
    QComboBox* canvasPopup = nullptr;
    QComboBox* backdropPopup = nullptr;
    QComboBox* framePopup = nullptr;
    // The menu's items, owned by the menu; each list in case order.
    QList<QAction*> canvasMenuItems;
    QList<QAction*> backdropMenuItems;
    QList<QAction*> finishMenuItems;
    QList<QAction*> modelMenuItems;
    QAction* islandMenuItem = nullptr;
    QAction* roundedMenuItem = nullptr;

  signals:
    // The frame window should take the live model's screen ratio (sent before the flash).
    void frameRefitNeeded();
    // An open preview should be drawn again in the live style.
    void previewRedrawNeeded();

  private:
    Settings& settings_;
    StyleConfig& style_;
    FrameWindowControl& frame_;
    MenuKeys& menuKeys_;
    // The frame window's, set when the bar is built.
    QPushButton* backdropSwatch_ = nullptr;
    PhoneView* phoneView_ = nullptr;
    std::unique_ptr<QColorDialog> colorPanel_;
};
