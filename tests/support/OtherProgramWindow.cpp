// caselume-test-window X Y W H [#RRGGBB]: another program's window for the X11 tests,
// managed by the window manager at that Qt geometry, filled with one colour. Prints
// "ready" once it is on screen, then "Return" for each press of Return it receives, and
// stays until it is ended.
#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace {

class Window : public QWidget {
  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return) {
            std::printf("Return\n");
            std::fflush(stdout);
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: caselume-test-window X Y W H [#RRGGBB]\n");
        return 2;
    }
    Window window;
    window.setWindowTitle(QStringLiteral("Other"));
    if (args.size() > 4) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(args[4]));
        window.setPalette(palette);
    }
    window.setGeometry(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::qWait(200);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
