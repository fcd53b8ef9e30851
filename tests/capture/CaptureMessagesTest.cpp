/*
 * Checks the wording of the saved, not saved and discarded messages with auto-copy on and off: the
 * clipboard is spoken of only with auto-copy on, even when nothing was saved.
 */
#include "capture/CaptureMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureMessages, SayCopiedOnlyWhenTheMockupIsOnTheClipboard) {
    struct Case {
        const char* name;
        QString message;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"saved, auto-copy on", savedMessage(true), "Mockup saved & copied ✓ — press E to mark it up"},
        {"saved, auto-copy off", savedMessage(false), "Mockup saved ✓ — press E to mark it up"},
        {"not saved, auto-copy on", notSavedMessage(true), "Copied to clipboard ✓"},
        {"not saved, auto-copy off", notSavedMessage(false), "Not saved"},
        {"discarded, auto-copy on", discardedMessage(true), "Discarded — image is still on your clipboard"},
        {"discarded, auto-copy off", discardedMessage(false), "Discarded"},
    };
    // The expected texts hold check marks and dashes, so they are decoded as UTF-8 before
    // comparing.
    for (const Case& c : cases)
        EXPECT_EQ(c.message, QString::fromUtf8(c.expected)) << c.name;
}

} // namespace
