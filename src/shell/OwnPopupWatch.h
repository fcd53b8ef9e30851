#pragma once
// Reports every pop-up window of this program (menus, pop-up lists, tool tips) to
// OwnPopups as it is shown, moved, resized and hidden. Installed on the application, it
// sees them all, those Qt makes for combo boxes and the tray's menu included. Main thread.
#include <QObject>
#include <QSet>

class OwnPopups;
class QWidget;

class OwnPopupWatch : public QObject {
    Q_OBJECT
  public:
    // Watches until deleted.
    explicit OwnPopupWatch(OwnPopups& popups, QObject* parent = nullptr);
    ~OwnPopupWatch() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void report(QWidget* popup);
    void forget(QObject* popup);

    OwnPopups& popups_;
    QSet<QObject*> shown_;
};
