/*
 * Gives the frame window's widget types their base constructors and no painting or event handling,
 * so they act as plain Qt widgets.
 */
#pragma once
// Minimal frame window widgets until the real ones are merged.
#include "style/StyleConfig.h"

#include <QComboBox>
#include <QWidget>

class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class PhoneView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    FrameFinish finish = FrameFinish::black;
    bool showIsland = false;
};

class BarView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class ShortTitlePopUp : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Only stored: the combo box's items and shown text stay as they are.
    void setShortTitle(const QString& title) { shortTitle_ = title; }
    QString shortTitle() const { return shortTitle_; }

private:
    QString shortTitle_;
};
