// The frame window's controller built alone over the feature context's fakes: what the
// recording and Scene Snap reported do to its screen area and its geometry.
#include "shell/FrameWindowController.h"
#include "core/ScreenCoordinates.h"
#include "fakes/FeatureFixture.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

namespace {

class FrameWindowControllerTest : public FeatureFixture {
  protected:
    FrameWindowController& built() {
        controller.buildWindow();
        controller.bringFrameToFront();
        return controller;
    }

    FrameWindowController controller{platform, keyLatch, activity, menuKeys};
};

// Each row: what watches when the feature asks for the plain area, what it asks, and what
// the phone view then shows. The area stays plain while either still watches, whatever
// order they end in.
TEST_F(FrameWindowControllerTest, ThePlainAreaStaysWhileARecordingOrSceneSnapWatches) {
    struct Row {
        const char* name;
        bool recording;
        bool sceneWatching;
        bool asked;
        bool plain;
    };
    const Row rows[] = {
        {"a recording starts", true, false, true, true},
        {"Scene Snap starts", false, true, true, true},
        {"the recording ends, Scene Snap watches", false, true, false, true},
        {"Scene Snap ends, the recording runs", true, false, false, true},
        {"the last one ends", false, false, false, false},
    };
    FrameWindowController& frame = built();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        activity.setRecording(row.recording);
        activity.setSceneWatching(row.sceneWatching);
        frame.setPlainScreenArea(row.asked);
        EXPECT_EQ(frame.phoneView()->plainScreenArea(), row.plain);
    }
}

TEST_F(FrameWindowControllerTest, ARunningRecordingLocksTheFrameAndSceneSnapDoesNot) {
    FrameWindowController& frame = built();
    const Rect start = globalFrame(frame.window());
    activity.setSceneWatching(true);
    EXPECT_FALSE(frame.geometryLocked());
    activity.setRecording(true);
    EXPECT_TRUE(frame.geometryLocked());
    frame.makeLarger();
    frame.rotatePhone();
    EXPECT_EQ(globalFrame(frame.window()), start);
    EXPECT_FALSE(frame.isLandscape());

    activity.setRecording(false);
    frame.makeLarger();
    EXPECT_EQ(globalFrame(frame.window()).width, start.width + 40);
    // The frame window carries the menu's keys.
    EXPECT_EQ(menuKeys.windows, std::vector<QWidget*>{frame.window()});
}

} // namespace
