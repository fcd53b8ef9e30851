#pragma once
// The defaults database: one INI file per user (~/.config/Caselume/Caselume.conf).
// Lists and dictionaries are stored as JSON text. Every write is synced at once, unless
// writes are held (below).
// The file holds recognised text and the paths of past captures, so only its owner may
// read it: the folder is 0700 and the file 0600, made so at construction.
// Main thread only.
#include <QJsonValue>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <QHash>

#include <memory>
#include <optional>

class Settings {
public:
    // The user's own settings file.
    Settings();
    // A settings file at this path (tests use a temporary one); its folder is made or
    // narrowed to 0700 like the user's own.
    explicit Settings(const QString& iniPath);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    static QString standardPath();
    QString path() const;

    bool contains(const QString& key) const;
    void remove(const QString& key);

    // Typed readings: none when the key is absent or its value has no such reading.
    std::optional<long long> integer(const QString& key) const;
    std::optional<double> real(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    // The JSON document stored under key; none when absent or not valid JSON.
    std::optional<QJsonValue> json(const QString& key) const;

    void setInteger(const QString& key, long long value);
    void setReal(const QString& key, double value);
    void setBoolean(const QString& key, bool value);
    void setText(const QString& key, const QString& value);
    void setJson(const QString& key, const QJsonValue& value);

    // While a large value is on its way out of the file (written elsewhere first, so that
    // it is never lost), every write would rewrite it whole: writes are held in memory
    // instead, read back as written, until each holdWrites has had its releaseWrites.
    // Then `leaving`, when given, goes, and the held writes are written in one sync; the
    // file loses nothing it held. Held writes still held when the store goes are written
    // then.
    void holdWrites();
    void releaseWrites(const QString& leaving = {});

private:
    void write(const QString& key, const std::optional<QVariant>& value);
    std::optional<QVariant> value(const QString& key) const;
    std::unique_ptr<QSettings> store_;
    int holds_ = 0;
    // Key -> the value written, none for a removal, in the order of the writes.
    QList<std::pair<QString, std::optional<QVariant>>> held_;
};
