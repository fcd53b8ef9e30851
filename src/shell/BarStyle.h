#pragma once
// The control bar's dark look: its buttons, its pop-ups, the colour swatch and the
// size label, which also carries the status flash.
#include "style/StyleConfig.h"

#include <QLabel>
#include <QString>

class QComboBox;
class QPushButton;

// A bar button: translucent white with a thin light border, or the one blue button
// without a border when emphasized; white semibold titles.
void styleToolbarButton(QPushButton* button, bool emphasized = false);
// A bar pop-up: near-black with a light border, white semibold titles, dark list.
void styleStylePopup(QComboBox* popup);
// The swatch filled with the custom backdrop colour.
QString swatchStyleSheet(const RGBColor& color);

// The size label: one line, centred; text too long for it is cut at the tail with an
// ellipsis when drawn, while text() keeps the whole message.
class SizeLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
