#pragma once
// The control bar's dark look: its buttons, its pop-ups, the colour swatch and the
// size label, which also carries the status flash.
#include "style/StyleConfig.h"

#include <QFont>
#include <QLabel>
#include <QRectF>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

// A bar button: translucent white with a thin light border, or the one blue button
// without a border when emphasized; white semibold titles.
void styleToolbarButton(QPushButton* button, bool emphasized = false);
// A bar pop-up: near-black with a light border, white semibold titles, dark list.
void styleStylePopup(QComboBox* popup);
// The swatch filled with the custom backdrop colour.
QString swatchStyleSheet(const RGBColor& color);

// How a text is drawn in an area of the bar: whole, in the given face when it fits,
// else wrapped over as many lines as the area holds, else in a smaller face, down to
// BAR_TEXT_SMALLEST_PIXELS. Only when even that cannot hold it are the paths in it cut
// in their middle (a path starts with "/" or "~/", and may hold spaces up to the word of
// its last "/"): what happened and why is never cut, nor a path's head or its file name.
inline constexpr int BAR_TEXT_SMALLEST_PIXELS = 8;
struct BarTextLayout {
    QFont font;
    // The lines as drawn, each no wider than the area, blanks at the breaks left out.
    QStringList lines;
    // Each line's height; the lines together are no higher than the area unless even
    // the smallest face with the paths at their shortest cannot hold the text.
    double lineHeight = 0;
};
BarTextLayout layOutBarText(const QString& text, const QFont& font, QSizeF area);

// The size label, which also carries the status flash. It is laid over the whole room a
// message may take; one line stands in `oneLineBand`, where the size text always stood,
// and a longer text takes the room's lines (layOutBarText). text() keeps the message.
class SizeLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    // The band of one line, in the label's own coordinates.
    void setOneLineBand(const QRectF& band);
    // The text as it is drawn now.
    BarTextLayout shownText() const;

  signals:
    // The label was just painted: what it holds can be seen from now on. Nothing is
    // painted while the window is hidden or not yet mapped.
    void drawn();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF oneLineBand_;
};
