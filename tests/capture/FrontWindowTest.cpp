/*
 * Runs a table of front-to-back window lists through frontWindowInfo and compares the window it
 * picks with the expected number and bounds. The cases show what rules a window out: our process
 * id, one of our window numbers, a window number of 0, another layer, or a side of 40 or less. A
 * window that is ruled out is passed over, so the first one left in the list wins.
 */
#include "capture/FrontWindow.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 OWN_PID = 4242;
// Our top-level X windows, told by number where a window does not say its process.
const std::set<std::uint32_t> OWN_WINDOW_NUMBERS{20, 21};

// Leaves the layer at its default, so a case that needs another layer, or no process id, changes
// the result afterwards.
WindowInfo window(std::uint32_t number, std::int32_t pid, QRectF bounds) {
    WindowInfo info;
    info.number = number;
    info.ownerPid = pid;
    info.ownerName = QStringLiteral("owner");
    info.bounds = bounds;
    return info;
}

TEST(FrontWindowInfo, TakesTheFrontMostOrdinaryWindowOfAnotherProgram) {
    const QRectF big(10, 20, 800, 600);
    auto ownWindow = window(1, OWN_PID, big);
    auto onLayer3 = window(2, 100, big);
    onLayer3.layer = 3;
    auto onLayerMinus1 = window(3, 100, big);
    onLayerMinus1.layer = -1;
    auto withoutPid = window(4, 100, big);
    withoutPid.ownerPid.reset();
    // Number 20 is in OWN_WINDOW_NUMBERS, so with the process id gone only the number tells that
    // this window is ours. Number 4 above is not in the set.
    auto ownWithoutPid = window(20, 100, big);
    ownWithoutPid.ownerPid.reset();
    auto withoutNumber = window(0, 100, big);

    struct Case {
        const char* name;
        std::vector<WindowInfo> frontToBack;
        std::optional<FrontWindowInfo> expected;
    };
    // Both sides must be more than 40. The 40.5 x 40.5 case passes, so sizes must not be cut to
    // whole numbers before the comparison.
    const std::vector<Case> cases = {
        {"empty list", {}, std::nullopt},
        {"first qualifying wins", {window(7, 100, big), window(8, 101, big)}, FrontWindowInfo{7, big}},
        {"own windows skipped", {ownWindow, window(8, 101, big)}, FrontWindowInfo{8, big}},
        {"only own windows", {ownWindow}, std::nullopt},
        {"other layers skipped", {onLayer3, onLayerMinus1, window(9, 100, big)}, FrontWindowInfo{9, big}},
        {"unknown process: another program's", {withoutPid, window(9, 100, big)}, FrontWindowInfo{4, big}},
        {"unknown process, our window number: skipped",
         {ownWithoutPid, window(9, 100, big)},
         FrontWindowInfo{9, big}},
        {"our window number skipped whatever process it names",
         {window(21, 100, big), window(9, 100, big)},
         FrontWindowInfo{9, big}},
        {"no window number skipped", {withoutNumber, window(9, 100, big)}, FrontWindowInfo{9, big}},
        {"40 x 40 does not qualify", {window(10, 100, {5, 5, 40, 40})}, std::nullopt},
        {"41 x 41 qualifies", {window(11, 100, {5, 5, 41, 41})}, FrontWindowInfo{11, {5, 5, 41, 41}}},
        {"41 x 40 does not qualify", {window(12, 100, {0, 0, 41, 40})}, std::nullopt},
        {"40 x 41 does not qualify", {window(13, 100, {0, 0, 40, 41})}, std::nullopt},
        {"40.5 x 40.5 qualifies",
         {window(14, 100, {0, 0, 40.5, 40.5})},
         FrontWindowInfo{14, {0, 0, 40.5, 40.5}}},
        {"small window passed over",
         {window(15, 100, {0, 0, 30, 900}), window(16, 100, big)},
         FrontWindowInfo{16, big}},
        {"negative origin kept",
         {window(17, 100, {-300, -20, 200, 100})},
         FrontWindowInfo{17, {-300, -20, 200, 100}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frontWindowInfo(c.frontToBack, OWN_PID, OWN_WINDOW_NUMBERS), c.expected) << c.name;
}

} // namespace
