#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t PRIVATE_FOLDER = 0700;
constexpr mode_t PRIVATE_FILE = 0600;

// Takes every right of group and others off a folder or file of ours; leaves anyone
// else's alone.
void narrowMode(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
        fchmod(fd, info.st_mode & 0700);
}

// Makes the settings file's folder 0700 and the file 0600 before the store first
// writes it: rewrites keep the file's mode, so it never exists readable by others.
void makePrivate(const QString& iniPath) {
    const QFileInfo file(iniPath);
    QDir().mkpath(QFileInfo(file.absolutePath()).absolutePath());
    const QByteArray folderName = QFile::encodeName(file.absolutePath());
    mkdir(folderName.constData(), PRIVATE_FOLDER);
    if (const int folder = open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        narrowMode(folder);
        close(folder);
    }
    const QByteArray fileName = QFile::encodeName(file.absoluteFilePath());
    // Non-blocking: a FIFO in its place must not hang the start-up.
    const int flags = O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK;
    if (const int fd = open(fileName.constData(), flags, PRIVATE_FILE); fd >= 0) {
        narrowMode(fd);
        close(fd);
    }
}

} // namespace

Settings::Settings() : Settings(standardPath()) {}

Settings::Settings(const QString& iniPath) {
    makePrivate(iniPath);
    store_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

Settings::~Settings() {
    if (holds_ > 0) {
        holds_ = 1;
        releaseWrites();
    }
}

QString Settings::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Caselume/Caselume.conf");
}

QString Settings::path() const { return store_->fileName(); }

bool Settings::contains(const QString& key) const { return value(key).has_value(); }

void Settings::remove(const QString& key) { write(key, std::nullopt); }

std::optional<QVariant> Settings::value(const QString& key) const {
    for (auto write = held_.crbegin(); write != held_.crend(); ++write)
        if (write->first == key) return write->second;
    if (!store_->contains(key))
        return std::nullopt;
    return store_->value(key);
}

void Settings::holdWrites() { ++holds_; }

void Settings::releaseWrites(const QString& leaving) {
    if (!leaving.isEmpty()) store_->remove(leaving);
    if (holds_ > 0 && --holds_ > 0) {
        // Still held: only the leaving value's key goes, which costs no rewrite of it.
        if (!leaving.isEmpty()) store_->sync();
        return;
    }
    for (const auto& [key, value] : std::exchange(held_, {})) {
        if (value)
            store_->setValue(key, *value);
        else
            store_->remove(key);
    }
    store_->sync();
}

std::optional<long long> Settings::integer(const QString& key) const {
    const auto stored = value(key);
    if (!stored)
        return std::nullopt;
    const QString raw = stored->toString().trimmed();
    bool ok = false;
    const long long value = raw.toLongLong(&ok);
    if (ok)
        return value;
    // A whole number written as a real ("3.0") still reads as that number.
    const double real = raw.toDouble(&ok);
    if (ok && std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 9.0e15)
        return static_cast<long long>(real);
    return std::nullopt;
}

std::optional<double> Settings::real(const QString& key) const {
    const auto stored = value(key);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    const double number = stored->toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<bool> Settings::boolean(const QString& key) const {
    const auto stored = value(key);
    if (!stored)
        return std::nullopt;
    const QString raw = stored->toString().trimmed().toLower();
    if (raw == QLatin1String("true") || raw == QLatin1String("yes"))
        return true;
    bool ok = false;
    const double number = raw.toDouble(&ok);
    return ok && number != 0;
}

std::optional<QString> Settings::text(const QString& key) const {
    const auto stored = value(key);
    if (!stored || !stored->canConvert<QString>())
        return std::nullopt;
    return stored->toString();
}

std::optional<QJsonValue> Settings::json(const QString& key) const {
    const auto raw = text(key);
    if (!raw)
        return std::nullopt;
    // Wrapped in an array so that a bare value (a number, a string) parses too.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringLiteral("[%1]").arg(*raw).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

void Settings::setInteger(const QString& key, long long value) { write(key, value); }

void Settings::setReal(const QString& key, double value) {
    // Shortest text that reads back as the same double.
    write(key, QString::number(value, 'g', 17));
}

void Settings::setBoolean(const QString& key, bool value) { write(key, value); }

void Settings::setText(const QString& key, const QString& value) { write(key, value); }

void Settings::setJson(const QString& key, const QJsonValue& value) {
    QJsonArray wrapper{value};
    QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // drop the wrapper's brackets
    write(key, QString::fromUtf8(text));
}

void Settings::write(const QString& key, const std::optional<QVariant>& value) {
    if (holds_ > 0) {
        held_.append({key, value});
        return;
    }
    if (value)
        store_->setValue(key, *value);
    else
        store_->remove(key);
    store_->sync();
}
