#include "tools/redaction/RedactionTools.h"

#include "core/BackgroundWork.h"
#include "core/FeatureContext.h"
#include "platform/Platform.h"
#include "platform/TextRecognitionPool.h"

namespace {

class NoTextRecognizer : public TextRecognizer {
  public:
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

RedactionTools::RedactionTools(FeatureContext& context, QObject* parent)
    : QObject(parent) {
    // The platform's recogniser and detector outlive the pools that run the jobs.
    const TextRecognizer* recognizer = context.platform.textRecognizer.get();
    const FaceDetector* detector = context.platform.faceDetector.get();
    const ImageToolServices services = imageToolServices(context);
    // Grab text reads on the text-recognition pool, beside the text index: one bound on
    // the engines for both.
    ImageToolServices grabServices = services;
    if (TextRecognitionPool* pool = context.pools.textRecognition())
        grabServices.run = [pool](QObject* owner, ImageToolServices::Job job) {
            pool->run(owner, std::move(job));
        };
    grabText_ = std::make_unique<GrabText>(grabServices, recognizer ? *recognizer : NO_RECOGNIZER);
    autoRedaction_ = std::make_unique<AutoRedaction>(services, recognizer ? *recognizer : NO_RECOGNIZER);
    faceBlur_ = std::make_unique<FaceBlur>(services, detector ? *detector : NO_DETECTOR);
}

RedactionTools::~RedactionTools() = default;

void RedactionTools::registerCommands(CommandTable& table) {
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

#include "moc_RedactionTools.cpp"
