#include "tools/redaction/WrappedValues.h"

#include "tools/redaction/PageRows.h"
#include "tools/redaction/RowReading.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace redaction {

namespace {

constexpr double SAME_ROW_GAP = 4;
constexpr double TALLER = 1.5;

bool continuesToken(const QString& before, const QString& after) {
    return !before.isEmpty() && !after.isEmpty() && isTokenCharacter(before.back()) &&
           isTokenCharacter(after.front());
}

} // namespace

std::vector<ChainLink> followers(const std::vector<RecognizedLine>& lines, const PageCells& cells,
                                 const std::vector<size_t>& candidates, size_t i) {
    const QRect& a = lines[i].box;
    std::vector<ChainLink> out;
    std::optional<size_t> right;
    double nearestBelow = 0;
    std::vector<size_t> below;
    for (size_t j : candidates) {
        if (j == i) continue;
        const QRect& b = lines[j].box;
        // A piece far taller than line `i` (boxes that recognition merged over two rows)
        // reaches no further than one a half again as tall.
        const double height = std::max<double>(a.height(), std::min<double>(b.height(), TALLER * a.height()));
        const double dy = (b.top() + b.bottom() - a.top() - a.bottom()) / 2.0;
        if (std::abs(dy) < SAME_ROW * height && b.left() >= a.right() - SAME_ROW * height &&
            b.left() - a.right() < SAME_ROW_GAP * height) {
            if (!right || b.left() < lines[*right].box.left()) right = j;
        } else if (dy > ROW_BELOW_FROM * height && dy < ROW_BELOW_TO * height && b.left() < a.right() &&
                   !cells.otherColumn(i, b)) {
            if (below.empty() || dy < nearestBelow - SAME_ROW * height) {
                below.clear();
                nearestBelow = dy;
            }
            if (dy < nearestBelow + SAME_ROW * height) below.push_back(j);
        }
    }
    if (right) out.push_back({*right, true});
    for (size_t j : below)
        out.push_back({j, false});
    return out;
}

std::vector<Chain> neighbourChains(const std::vector<RecognizedLine>& lines,
                                   const std::vector<size_t>& withText, const std::vector<bool>& text) {
    std::vector<size_t> candidates;
    for (size_t i : withText)
        if (text[i]) candidates.push_back(i);
    const PageCells cells(lines);
    std::vector<std::vector<ChainLink>> next(lines.size());
    for (size_t i : candidates)
        next[i] = followers(lines, cells, candidates, i);

    std::vector<Chain> chains;
    QSet<QString> seen;
    const auto keep = [&](const Chain& chain) {
        QString key;
        for (const ChainLink& link : chain)
            key += QString::number(link.line) + (link.sameRow ? u' ' : u'/');
        if (!seen.contains(key)) {
            seen.insert(key);
            chains.push_back(chain);
        }
    };
    // Lines next to each other in recognition order are read on only where the page
    // agrees: the next piece of the row, or a piece that starts the row below. Two lines
    // read one after the other may lie in different columns (a side menu beside a
    // value, a button at the far end of its row).
    for (size_t n = 0; n + 1 < withText.size(); ++n)
        for (const ChainLink& link : followers(lines, cells, withText, withText[n]))
            if (link.line == withText[n + 1]) keep({{withText[n], false}, link});
    const std::function<void(Chain&)> walk = [&](Chain& chain) {
        if (chain.size() >= 2) keep(chain);
        if (chain.size() >= MAX_CHAIN) return;
        const size_t last = chain.back().line;
        for (const ChainLink& link : next[last]) {
            if (std::any_of(chain.begin(), chain.end(),
                            [&](const ChainLink& l) { return l.line == link.line; }))
                continue;
            if (chain.size() >= 2 && !continuesToken(lines[last].text, lines[link.line].text)) continue;
            chain.push_back(link);
            walk(chain);
            chain.pop_back();
        }
    };
    for (size_t i : candidates) {
        Chain chain = {{i, false}};
        walk(chain);
    }
    return chains;
}

} // namespace redaction
