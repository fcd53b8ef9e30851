#pragma once
// Placing the frame over content: Select Content (the overlay in which the user drags
// out the content to frame), Fit to Window Underneath, Snap Frame to Front Window and
// Balance Frame. Main thread.
#include "capture/FrameFitting.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/Geometry.h"

#include <QObject>

#include <functional>
#include <optional>

class ContentSelectionWindow;
class QScreen;

class ContentFitting : public QObject {
    Q_OBJECT
  public:
    explicit ContentFitting(FeatureContext& context, QObject* parent = nullptr);
    ~ContentFitting() override;

    // "Select Content" and the bar's "Select": hides the frame and opens the overlay in
    // which the user drags out the content to frame; nothing while one is open or while
    // a grab is pending, which the dimmed overlay would land in.
    void selectContent();
    // Places the frame so that the phone's screen covers `selection` (global points,
    // origin bottom left) on the screen the overlay covered, and says how it went.
    void applyContentSelection(const Rect& selection, QScreen* screen);
    // The window of another program that the frame overlaps most; none without one.
    std::optional<FitTarget> bestWindowUnderPhone() const;
    void smartFit();
    void snapFrameToFrontWindow();
    void balanceFrame();
    // Puts this feature's rows into the application menu's table.
    void registerCommands(CommandTable& table);

    // The open region-selection overlay; null while none is open.
    ContentSelectionWindow* selectionWindow() const { return selectionWindow_; }

  private:
    // The end of a selection: the overlay goes and the frame comes back.
    void endContentSelection(std::optional<Rect> selection, QScreen* screen);

    FeatureContext& context_;
    ContentSelectionWindow* selectionWindow_ = nullptr;
};
