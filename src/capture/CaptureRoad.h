#pragma once
// The capture road: Capture grabs the screen under the phone's screen area, Capture
// Front Window grabs another program's window; both compose the grab into a mockup and
// open the preview on a pending copy. Main thread.
#include "capture/FrontWindow.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/Geometry.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class PreviewSession;
struct GrabResult;

class CaptureRoad : public QObject {
    Q_OBJECT
  public:
    CaptureRoad(FeatureContext& context, PreviewSession& preview, QObject* parent = nullptr);

    // The Capture command of the bar, Return and the hot key: hides the frame and grabs
    // the phone's screen area 0.4 s later. Ignored while a grab is pending and while
    // the content-selection overlay is open.
    void capture();
    // The grab step of a capture: starts grabbing `screenArea` (global points, origin
    // bottom left, on a first screen `firstScreenHeight` points high) and returns; when
    // the grab ends, composes the mockup and opens the preview, or flashes and alerts a
    // failure. Pending until then.
    void grabScreenArea(const Rect& screenArea, double firstScreenHeight);
    // "Capture Front Window…": starts grabbing the front window of another program at
    // once; pending until the grab ends.
    void captureFrontWindow();
    // Puts this feature's rows into the application menu's table.
    void registerCommands(CommandTable& table);
    // The front-most ordinary window of another program; none when there is none.
    std::optional<FrontWindowInfo> frontWindowInfo() const;

    // From hiding the frame for a capture to the end of its grab step.
    bool grabPending() const;

  private:
    // Starts grabbing `pixels` (X pixels of the root window); `region` is the same area
    // in points, as the user is told it.
    void grabPixels(const QRect& pixels, const QString& region);
    void finishGrab(const GrabResult& grab, const QString& rawGrab, const QString& outputName,
                    const QString& region);
    void finishWindowGrab(const GrabResult& grab, const QString& rawGrab, bool frameHidden);
    // The end both roads share: keeps the raw grab, composes it, copies the mockup when
    // auto-copy is on, plays the sound, brings the frame back and opens the preview on a
    // pending copy saved as `outputName`. Throws on failure.
    void openCapturedMockup(const QString& rawGrab, const QString& outputName);

    FeatureContext& context_;
    PreviewSession& preview_;
};
