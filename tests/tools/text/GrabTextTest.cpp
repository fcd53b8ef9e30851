// Grab text as the menu runs it, with a recogniser that reads what it is told, on the
// offscreen platform.
#include "tools/text/GrabText.h"

#include "core/TextClipboard.h"
#include "tools/lastcapture/LastCaptureToolFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// The application's clipboard, or one that takes nothing.
class SwitchedClipboard : public TextClipboard {
  public:
    bool works = true;
    // With works off, the && stops before the application's clipboard is touched and the caller
    // gets false, as from a failed copy.
    bool copyText(const QString& text) override { return works && applicationClipboard().copyText(text); }
};

class GrabTextTest : public LastCaptureToolFixture {
  protected:
    // Both are handed to a GrabText local to each test body, so they outlive it.
    ScriptedRecognizer scripted;
    SwitchedClipboard clipboard;
};

TEST_F(GrabTextTest, PutsTheLinesOnTheClipboard) {
    GrabText grab(context(), scripted, clipboard);
    lastCapture.lastOutputURL = capture("shot.png");
    // The empty middle line counts and is kept: three lines joined by newlines give "Inbox\n\n3
    // unread".
    scripted.lines = {{"Inbox", {}}, {"", {}}, {"3 unread", {}}};
    grab.grabTextFromLastCapture();
    EXPECT_EQ(finish(), QStringList{"Grabbed 3 lines — on your clipboard ✓"});
    EXPECT_TRUE(scripted.lastCorrection) << "grab text reads with language correction";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Inbox\n\n3 unread");

    // The second grab is checked against a list of one message, so the first grab's must not
    // linger.
    frame.flashes.clear();
    scripted.lines = {{"Total due", {}}};
    grab.grabTextFromLastCapture();
    EXPECT_EQ(finish(), QStringList{"Grabbed 1 lines — on your clipboard ✓"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Total due");
}

TEST_F(GrabTextTest, FailuresEachGiveOneMessageAndLeaveTheClipboard) {
    struct Row {
        const char* name;
        bool hasCapture;
        bool broken;
        bool clipboard;
        std::vector<RecognizedLine> lines;
        QString message;
    };
    // The broken recogniser still has a line to give, so its row can't pass as merely having no
    // text; the last row needs one to get as far as the copy.
    const std::vector<Row> rows = {
        {"no last capture", false, false, true, {}, grabTextMessage::NOTHING},
        {"recognition fails", true, true, true, {{"x", {}}}, grabTextMessage::READ_FAILED},
        {"no text", true, false, true, {}, grabTextMessage::NO_TEXT},
        {"the clipboard does not take it", true, false, false, {{"x", {}}}, grabTextMessage::FAILED},
    };
    GrabText grab(context(), scripted, clipboard);
    const QString shot = capture("shot.png");
    for (const Row& row : rows) {
        // Known text put back for each row shows up a grab that empties the clipboard as well as
        // one that writes to it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        frame.flashes.clear();
        lastCapture.lastOutputURL = row.hasCapture ? std::optional(shot) : std::nullopt;
        // The rows share one grab and its fakes, so each switch is set every time, or the failure
        // of one row would carry into the next.
        scripted.broken = row.broken;
        scripted.lines = row.lines;
        clipboard.works = row.clipboard;
        grab.grabTextFromLastCapture();
        EXPECT_EQ(finish(), QStringList{row.message}) << row.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << row.name;
    }
}

} // namespace
