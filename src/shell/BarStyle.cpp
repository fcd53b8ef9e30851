#include "shell/BarStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

QString rgba(const RGBColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRound(c.red * 255))
        .arg(qRound(c.green * 255))
        .arg(qRound(c.blue * 255))
        .arg(c.alpha);
}

// The text wrapped to `width`: at blanks where it can, anywhere in a word (a path) that
// is wider than the line.
QStringList wrappedLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Where the paths are in `text`, as [start, end) ranges. A path starts with a word that
// begins with "/" or "~/" and runs to the end of the last word holding a "/" before the
// next path, so a folder's name may hold blanks.
struct Span {
    qsizetype start;
    qsizetype end;
};
std::vector<Span> pathSpans(const QString& text) {
    std::vector<Span> words;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        words.push_back({i, end});
        i = end;
    }
    const auto startsPath = [&](const Span& word) {
        const QStringView view = QStringView(text).mid(word.start, word.end - word.start);
        return view.startsWith(u'/') || view.startsWith(u"~/");
    };
    std::vector<Span> paths;
    for (std::size_t i = 0; i < words.size();) {
        if (!startsPath(words[i])) {
            ++i;
            continue;
        }
        Span path = words[i];
        std::size_t next = i + 1;
        for (; next < words.size() && !startsPath(words[next]); ++next)
            if (QStringView(text).mid(words[next].start, words[next].end - words[next].start).contains(u'/'))
                path.end = words[next].end;
        paths.push_back(path);
        i = next;
    }
    return paths;
}

// `text` with every path longer than `longest` characters cut to that many: its head, an
// ellipsis, and its tail, which holds the file name.
QString withPathsCut(const QString& text, const std::vector<Span>& paths, qsizetype longest) {
    QString cut;
    qsizetype from = 0;
    for (const Span& path : paths) {
        cut += text.mid(from, path.start - from);
        const qsizetype length = path.end - path.start;
        if (length <= longest) {
            cut += text.mid(path.start, length);
        } else {
            const qsizetype head = (longest - 1) * 2 / 5;
            const qsizetype tail = longest - 1 - head;
            cut += text.mid(path.start, head) + QChar(0x2026) + text.mid(path.end - tail, tail);
        }
        from = path.end;
    }
    return cut + text.mid(from);
}

QFont withPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

int pixelSizeOf(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

} // namespace

BarTextLayout layOutBarText(const QString& text, const QFont& font, QSizeF area) {
    const auto layOut = [&](const QString& shown, const QFont& face) {
        return BarTextLayout{face, wrappedLines(shown, face, area.width()), QFontMetricsF(face).height()};
    };
    const auto fits = [&](const BarTextLayout& layout) {
        return layout.lines.size() * layout.lineHeight <= area.height() + 0.01;
    };
    const int largest = pixelSizeOf(font);
    BarTextLayout layout;
    for (int pixels = largest; pixels >= std::min(largest, BAR_TEXT_SMALLEST_PIXELS); --pixels) {
        layout = layOut(text, withPixelSize(font, pixels));
        if (layout.lines.size() <= 1 || fits(layout)) return layout;
    }
    // The smallest face cannot hold it: the paths give way, the longest kept that fits.
    const std::vector<Span> paths = pathSpans(text);
    qsizetype longestPath = 0;
    for (const Span& path : paths)
        longestPath = std::max(longestPath, path.end - path.start);
    qsizetype shortest = std::min<qsizetype>(longestPath, 12);
    qsizetype longest = longestPath;
    BarTextLayout best = layOut(withPathsCut(text, paths, shortest), layout.font);
    if (!fits(best)) return best;
    while (longest - shortest > 1) {
        const qsizetype middle = (shortest + longest) / 2;
        BarTextLayout tried = layOut(withPathsCut(text, paths, middle), layout.font);
        if (fits(tried)) {
            shortest = middle;
            best = std::move(tried);
        } else {
            longest = middle;
        }
    }
    return best;
}

void styleToolbarButton(QPushButton* button, bool emphasized) {
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    const QString background =
        emphasized ? QStringLiteral("rgb(0, 122, 255)") : QStringLiteral("rgba(255, 255, 255, 0.14)");
    const QString border =
        emphasized ? QStringLiteral("none") : QStringLiteral("1px solid rgba(255, 255, 255, 0.18)");
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: %2; border-radius: 6px; color: white;"
                       " font-size: 12px; font-weight: 600; padding: 0px; }"
                       "QPushButton:pressed { background: rgba(255, 255, 255, 0.3); }"
                       "QPushButton:disabled { color: rgba(255, 255, 255, 0.4); }")
            .arg(background, border));
}

void styleStylePopup(QComboBox* popup) {
    popup->setFocusPolicy(Qt::NoFocus);
    popup->setStyleSheet(QStringLiteral(
        "QComboBox { background: rgba(38, 38, 38, 0.97); border: 1.5px solid rgba(255, 255, 255, 0.85);"
        " border-radius: 5px; color: white; font-size: 11px; font-weight: 600; padding: 0px 4px; }"
        "QComboBox::drop-down { border: none; width: 12px; }"
        // A style sheet that borders the box drops the style's own arrow; style sheets
        // draw no shapes of their own, so the arrow is a picture.
        "QComboBox::down-arrow { image: url(:/shell/popup-arrow.svg); width: 8px; height: 5px; }"
        "QComboBox QAbstractItemView { background: rgb(38, 38, 38); color: white; font-size: 11px;"
        " font-weight: 600; selection-background-color: rgb(0, 122, 255); }"));
    popup->ensurePolished();
    popup->view()->ensurePolished();
    // The list is as wide as its longest title ("Rounded corners" with its check box),
    // never the bar's narrow button width, which would cut titles in the middle.
    const int widest = popup->view()->sizeHintForColumn(popup->modelColumn());
    const int scrollBar = popup->view()->verticalScrollBar()->sizeHint().width();
    popup->view()->setMinimumWidth(widest + scrollBar + 2 * popup->view()->frameWidth() + 8);
}

QString swatchStyleSheet(const RGBColor& color) {
    return QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255, 255, 255, 0.6);"
                          " border-radius: 3px; }")
        .arg(rgba(color));
}

void SizeLabel::setOneLineBand(const QRectF& band) {
    oneLineBand_ = band;
    update();
}

BarTextLayout SizeLabel::shownText() const {
    return layOutBarText(text(), font(), QSizeF(contentsRect().size()));
}

void SizeLabel::paintEvent(QPaintEvent*) {
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const BarTextLayout shown = shownText();
        painter.setFont(shown.font);
        const QRectF area = contentsRect();
        if (shown.lines.size() == 1 && oneLineBand_.isValid()) {
            painter.drawText(oneLineBand_, Qt::AlignCenter, shown.lines.front());
        } else {
            const double height = shown.lines.size() * shown.lineHeight;
            double y = area.top() + std::max(0.0, (area.height() - height) / 2);
            for (const QString& line : shown.lines) {
                painter.drawText(QRectF(area.left(), y, area.width(), shown.lineHeight), Qt::AlignCenter,
                                 line);
                y += shown.lineHeight;
            }
        }
    }
    emit drawn();
}
