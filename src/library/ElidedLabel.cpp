/*
 * Keeps the full text aside and sets a freshly shortened copy at each resize, while a zero minimum
 * width and an ignored width hint let the layout squeeze the label.
 */
#include "library/ElidedLabel.h"

#include <QFontMetrics>

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , fullText_(text)
    , mode_(mode) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    setText(fontMetrics().elidedText(fullText_, mode_, std::max(0, width())));
}
