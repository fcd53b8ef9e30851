#include "tools/lastcapture/LastCaptureTools.h"

#include "core/FeatureContext.h"
#include "core/TextClipboard.h"
#include "platform/Platform.h"

namespace {

class NoTextRecognizer : public TextRecognizer {
  public:
    // An override hides any other overload of the same name in the base, so the using-declaration
    // below brings those back.
    std::optional<RecognizedText> recognizeText(const QImage&, const RecognitionSettings&) const override {
        return std::nullopt;
    }
    using TextRecognizer::recognizeText;
};

class NoFaceDetector : public FaceDetector {
  public:
    std::optional<std::vector<QRect>> detectFaces(const QImage&) const override { return std::nullopt; }
};

// Stand-ins that live for the whole run, as long as any job that may still read them.
const NoTextRecognizer NO_RECOGNIZER;
const NoFaceDetector NO_DETECTOR;

} // namespace

// Both pointers are null on a platform that lacks the part, and each is tested where it is used.
LastCaptureTools::LastCaptureTools(FeatureContext& context, QObject* parent)
    : QObject(parent) {
    // The platform's recogniser and detector outlive the pools that run the jobs.
    const TextRecognizer* recognizer = context.platform.textRecognizer.get();
    const FaceDetector* detector = context.platform.faceDetector.get();
    grabText_ =
        std::make_unique<GrabText>(context, recognizer ? *recognizer : NO_RECOGNIZER, applicationClipboard());
    autoRedaction_ = std::make_unique<AutoRedaction>(context, recognizer ? *recognizer : NO_RECOGNIZER);
    faceBlur_ = std::make_unique<FaceBlur>(context, detector ? *detector : NO_DETECTOR);
}

LastCaptureTools::~LastCaptureTools() = default;

void LastCaptureTools::registerCommands(CommandTable& table) {
    table.add(MenuRow::grabTextFromLastCapture,
              {.title = QStringLiteral("Grab Text from Last Capture…"),
               .handler = [this](QAction*) { grabText_->grabTextFromLastCapture(); }});
    table.add(MenuRow::autoRedactLastCapture,
              {.title = QStringLiteral("Auto-Redact Last Capture…"),
               .handler = [this](QAction*) { autoRedaction_->autoRedactLastCapture(); }});
    table.add(MenuRow::autoBlurFacesInLastCapture,
              {.title = QStringLiteral("Auto-Blur Faces in Last Capture… (UNPROVEN)"),
               .handler = [this](QAction*) { faceBlur_->autoBlurFacesInLastCapture(); }});
}

#include "moc_LastCaptureTools.cpp"
