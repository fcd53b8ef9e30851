#pragma once
// A desktop that only records what it was asked, into a record the test owns.
#include "platform/Desktop.h"

#include <vector>

struct DesktopRecord {
    std::vector<QUrl> openedUrls;
    std::vector<QString> revealed;
    int joinedAllDesktops = 0;
};

class FakeDesktop : public Desktop {
  public:
    explicit FakeDesktop(DesktopRecord& record)
        : record_(record) {}

    void openUrl(const QUrl& url) override { record_.openedUrls.push_back(url); }
    void reveal(const QString& path) override { record_.revealed.push_back(path); }
    void joinAllDesktops(QWidget*) override { ++record_.joinedAllDesktops; }

  private:
    DesktopRecord& record_;
};
