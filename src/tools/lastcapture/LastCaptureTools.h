#pragma once
// The last-capture text and privacy tools as one feature: grab text, auto-redaction and
// face blur, on the platform's recogniser and face detector. Main thread.
#include "core/CommandTable.h"
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/FaceBlur.h"
#include "tools/text/GrabText.h"

#include <QObject>

#include <memory>

struct FeatureContext;

class LastCaptureTools : public QObject {
    Q_OBJECT
  public:
    // A platform without a recogniser or a face detector gets one that cannot run: its
    // commands then say that they failed.
    explicit LastCaptureTools(FeatureContext& context, QObject* parent = nullptr);
    ~LastCaptureTools() override;

    GrabText& grabText() const { return *grabText_; }
    AutoRedaction& autoRedaction() const { return *autoRedaction_; }
    FaceBlur& faceBlur() const { return *faceBlur_; }

    // Puts "Grab Text from Last Capture…", "Auto-Redact Last Capture…" and the face-blur
    // row into the menu's table; the menu shows the last only in a build that offers it.
    void registerCommands(CommandTable& table);

  private:
    std::unique_ptr<GrabText> grabText_;
    std::unique_ptr<AutoRedaction> autoRedaction_;
    std::unique_ptr<FaceBlur> faceBlur_;
};
