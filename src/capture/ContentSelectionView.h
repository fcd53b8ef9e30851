#pragma once
// The selection overlay's content: dims the screen and lets the user drag out a
// rectangle of fixed proportions.
#include "core/Geometry.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class ContentSelectionView : public QWidget {
    Q_OBJECT
  public:
    // Receives the chosen rectangle in the view's coordinates (points, origin at the
    // bottom left, y up), or none when the selection is cancelled or too small. Called
    // at most once.
    using Completion = std::function<void(std::optional<Rect>)>;

    // `ratio` (width over height, positive) is the proportion of every rectangle offered.
    ContentSelectionView(double ratio, Completion completion, QWidget* parent = nullptr);

    // Where no compositor shows the screen through the overlay, the screen as it was
    // when the overlay opened; drawn under the dimming.
    void setFrozenBackdrop(const QPixmap& backdrop);

    // The rectangle the current drag describes, in view coordinates.
    std::optional<Rect> selectionRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Rect bounds() const;
    // From Qt's widget coordinates to the view's bottom-left ones and back: the only
    // crossing in this view.
    Point fromWidget(const QPointF& p) const;
    QRectF toWidget(const Rect& r) const;
    void finish(std::optional<Rect> rect);

    const double ratio_;
    const Completion completion_;
    std::optional<Point> startPoint_;
    std::optional<Point> currentPoint_;
    QPixmap backdrop_;
    bool finished_ = false;
};
