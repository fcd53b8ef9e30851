/*
 * Puts text on the application's clipboard through one shared object, created on first use.
 */
#include "core/TextClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class ApplicationClipboard : public TextClipboard {
  public:
    bool copyText(const QString& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        clipboard->setText(text, QClipboard::Clipboard);
        // setText() returns nothing, so reading the text back is how a refusal shows.
        return clipboard->text(QClipboard::Clipboard) == text;
    }
};

} // namespace

TextClipboard& applicationClipboard() {
    static ApplicationClipboard clipboard;
    return clipboard;
}
