// Redaction against an attacker: generated phone screens with planted secrets go through
// the real auto-redaction with real text recognition; a stronger reading of the copy
// may then find no piece of any secret. The whole grid runs as a benchmark.
#include "tools/redaction/TrustFixture.h"

namespace {

using trust::PictureSpec;
using trust::RedactionTrust;
using trust::Scene;
namespace fonts = trust::fonts;

TEST_F(RedactionTrust, NoSecretCanBeReadBackFromTheRedactedCopy) {
    expectNothingReadBack({
        {11, Scene::settings, fonts::DEJAVU_SANS, 1, 12, 4.5, false},
        {12, Scene::wrappedTokens, fonts::LIBERATION_SANS, 1, 14, 7, false},
        {13, Scene::terminal, fonts::DEJAVU_SANS, 2, 20, 4.5, false},
        {14, Scene::chat, fonts::DEJAVU_SERIF, 2, 24, 4.5, true},
    });
}

// Pictures where recognition cuts values: a private-key marker wrapped at a terminal's
// edge with nothing read of its rest, a token wrapped over three rows of a bubble, and a
// framed phone whose first character of each row recognition loses.
TEST_F(RedactionTrust, NoPieceOfAValueCutByRecognitionCanBeReadBack) {
    expectNothingReadBack({
        {161, Scene::terminal, fonts::LIBERATION_SERIF, 1, 17, 7, false},
        {130, Scene::chat, fonts::DEJAVU_SERIF, 2, 24, 4.5, false},
        {103, Scene::wrappedTokens, fonts::DEJAVU_SANS, 1, 14, 4.5, true},
    });
}

// Layouts the rules were not tuned on: prose with values inside and below sentences, a
// dense log, two values to a row, keys ending their rows above captions. Nothing leaks,
// the count is that of the planted items hidden, and at most one decoy in ten is hidden.
TEST_F(RedactionTrust, HeldOutProseKeepsItsSentences) {
    expectHeldOutKept({901, 902, 903});
}

// A log of about seventy rows, in a monospaced font and in a proportional one.
TEST_F(RedactionTrust, HeldOutDenseLogKeepsTheRowsAroundItsValues) {
    expectHeldOutKept({904});
}

TEST_F(RedactionTrust, HeldOutDenseProportionalLogKeepsTheRowsAroundItsValues) {
    expectHeldOutKept({905});
}

TEST_F(RedactionTrust, HeldOutRowsOfTwoValuesAndKeysEndingRowsKeepTheirNeighbours) {
    expectHeldOutKept({906, 907, 908, 909});
}

// Harmless rows right under values that end their rows: dates under right-aligned
// values, numbers grouped by thousands above a contact and a receipt.
TEST_F(RedactionTrust, HeldOutDatesUnderRightAlignedValuesAndGroupedNumbersStayReadable) {
    expectHeldOutKept({910, 911, 916, 917});
}

// Status rows under tokens wrapped in a terminal, and a desktop page's side menu and
// dates beside and under its keys.
TEST_F(RedactionTrust, HeldOutStatusRowsUnderWrappedTokensAndASideMenuStayReadable) {
    expectHeldOutKept({912, 913, 914, 915});
}

TEST_F(RedactionTrust, TwoValuesOnOneRowAreTwoItems) {
    QImage image(760, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(trust::familyOf(fonts::DEJAVU_SANS));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(24, 90, QStringLiteral("ann.k42@northwind.io     (415) 555-0134"));
    painter.end();
    EXPECT_EQ(redactWithTheCommand(image, *recognizer).flash, QStringLiteral("Redacted 2 items ✓"));
}

} // namespace
