#pragma once
// A pop-up button whose closed face can show a short title in place of the selected
// item's title, while the opened list keeps every item's own title.
#include <QComboBox>

#include <optional>

class ShortTitlePopUp : public QComboBox {
    Q_OBJECT
  public:
    explicit ShortTitlePopUp(QWidget* parent = nullptr);

    const std::optional<QString>& shortTitle() const { return shortTitle_; }
    void setShortTitle(std::optional<QString> title);

    // What the closed button shows: the short title when set, else the selected title.
    QString displayedTitle() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QString> shortTitle_;
};
