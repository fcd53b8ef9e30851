#pragma once
// A desktop that only records what it was asked, into a record the test owns.
#include "platform/Desktop.h"

#include <vector>

struct DesktopRecord {
    std::vector<QUrl> openedUrls;
    std::vector<QString> revealed;
    int joinedAllDesktops = 0;
    // Whether opening and revealing succeed; a failed reveal runs its callback at once.
    bool opens = true;
};

class FakeDesktop : public Desktop {
  public:
    explicit FakeDesktop(DesktopRecord& record)
        : record_(record) {}

    bool openUrl(const QUrl& url) override {
        record_.openedUrls.push_back(url);
        return record_.opens;
    }
    void reveal(const QString& path, std::function<void()> openFailed) override {
        record_.revealed.push_back(path);
        if (!record_.opens && openFailed) openFailed();
    }
    void joinAllDesktops(QWidget*) override { ++record_.joinedAllDesktops; }

  private:
    DesktopRecord& record_;
};
