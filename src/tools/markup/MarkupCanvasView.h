#pragma once
// The markup editor's drawing surface: the picture fitted into the view on a dark
// background, mouse input turned into shapes in the picture's pixel space, and every
// shape drawn live (blur boxes as their placeholder). Main thread.
#include "tools/markup/MarkupModel.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

class MarkupCanvasView : public QWidget {
    Q_OBJECT
  public:
    explicit MarkupCanvasView(QWidget* parent = nullptr);

    // The picture shown; its pixel size defines the shapes' space.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    QSizeF imagePixelSize() const { return imagePixelSize_; }

    // Committed shapes, oldest first.
    const std::vector<MarkupShape>& shapes() const { return shapes_; }
    // Undo: removes the newest shape and redraws; false when there is none. A drag in
    // progress goes on.
    bool removeLastShape();

    MarkupTool tool = MarkupTool::arrow;
    MarkupColor color = MarkupColor::red;
    MarkupFont textFont = MarkupFont::bold;
    MarkupTextSize textSize = MarkupTextSize::medium;
    // The words a click with the text tool stamps.
    std::function<QString()> textProvider;

    // Where the picture is drawn, in view coordinates (points, origin bottom left).
    QRectF imageDisplayRect() const;
    // The pixel point under a view point; none off the displayed picture.
    std::optional<QPointF> pixelPoint(const QPointF& viewPoint) const;
    // The one conversion from Qt's widget coordinates (origin top left) to view points.
    QPointF viewPoint(const QPointF& qtPosition) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Follows the pointer while a drag is in progress; points off the picture are
    // skipped, so the last point on it stays.
    void dragTo(const QPointF& qtPosition);

    QImage image_;
    QSizeF imagePixelSize_;
    std::vector<MarkupShape> shapes_;
    std::optional<QPointF> dragStart_;
    std::optional<QPointF> dragCurrent_;
    // Draws the background, the picture and the committed shapes.
    void paintCommitted(QPainter& painter);

    // The background, picture and committed shapes as last drawn, kept until one of
    // them changes: a drag redraws the whole view on every move, and then only the
    // dragged shape is new.
    QImage committed_;
    // The picture scaled to its displayed size, made once per size.
    QImage scaledPicture_;
};
