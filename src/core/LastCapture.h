#pragma once
// The last capture: the image last saved or exported and the raw source behind it, which
// the "last capture" commands of every subsystem work on. Main thread.
#include <QString>

#include <functional>
#include <optional>

class LastCapture {
  public:
    // `sourceInUse` names the raw source that an open preview restyles from, if any: a
    // copy it still reads is never removed from under it.
    explicit LastCapture(std::function<std::optional<QString>()> sourceInUse = {});
    ~LastCapture();
    LastCapture(const LastCapture&) = delete;
    LastCapture& operator=(const LastCapture&) = delete;

    std::optional<QString> lastOutputURL;
    std::optional<QString> lastSourceURL;

    // Keeps a private copy of the raw image `source` as lastSourceURL. Returns whether
    // the copy was made; on failure everything stays as it was.
    bool retainRawSource(const QString& source);
    // The user's own file `source` becomes the last source (import and batch framing):
    // the private copy that stood for it goes, unless an open preview still restyles
    // from it.
    void adoptSource(const QString& source);
    // Removes the own raw-source copy that was kept past its replacement for an open
    // preview, once no open preview restyles from it.
    void releaseHeldRawSource();

  private:
    bool inUse(const std::optional<QString>& source) const;

    std::function<std::optional<QString>()> sourceInUse_;
    std::optional<QString> heldRawSource_;
};
