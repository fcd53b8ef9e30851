#pragma once
// A one-line label that shortens its text with "…" to the width it is given instead of
// widening its layout. Main thread.
#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    QString fullText() const { return fullText_; }
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();

    QString fullText_;
    Qt::TextElideMode mode_;
};
