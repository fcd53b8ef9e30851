#pragma once
// Plain text onto the clipboard, for the commands that hand text to other programs.
// Main thread.
#include <QString>

class TextClipboard {
  public:
    // Replaces the clipboard's contents with `text`; false when the clipboard did not
    // take it.
    virtual bool copyText(const QString& text) = 0;

  protected:
    ~TextClipboard() = default;
};

// The application's clipboard; a copy counts once the clipboard reads the text back.
TextClipboard& applicationClipboard();
