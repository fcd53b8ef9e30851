#pragma once
// One running Caselume per user. The first instance listens on a local socket in the
// private temporary folder; a later launch asks it to re-open and then exits.
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // `name` identifies the socket inside the private temporary folder.
    explicit SingleInstance(const QString& name = QStringLiteral("caselume.sock"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance (it listens from here on); false
    // when another instance is running and was asked to re-open.
    bool becomePrimary();

  signals:
    // A later launch asked this instance to re-open (show the frame as key window).
    void reopenRequested();

  private:
    QString socketPath_;
    QLocalServer* server_ = nullptr;
};
