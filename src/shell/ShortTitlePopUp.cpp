#include "shell/ShortTitlePopUp.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

ShortTitlePopUp::ShortTitlePopUp(QWidget* parent)
    : QComboBox(parent) {}

void ShortTitlePopUp::setShortTitle(std::optional<QString> title) {
    shortTitle_ = std::move(title);
    update();
}

QString ShortTitlePopUp::displayedTitle() const {
    return shortTitle_ ? *shortTitle_ : currentText();
}

void ShortTitlePopUp::paintEvent(QPaintEvent*) {
    // The button face is drawn as the base class draws it (font, colours, palette),
    // only its text is replaced.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = displayedTitle();
    if (shortTitle_) option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

#include "moc_ShortTitlePopUp.cpp"
