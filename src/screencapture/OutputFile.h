#pragma once
// The helper's output: a file written beside its target and renamed into place, so a
// reader never sees half a file, and every failure carries the system's reason.
#include <QByteArray>
#include <QString>

#include <cstddef>

class OutputFile {
  public:
    explicit OutputFile(QString path);
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each returns false after the first failure; errorString() then holds its reason.
    bool open();
    bool write(const char* data, std::size_t size);
    // Closes the file and renames it to the target.
    bool commit();

    // One line: what failed, the target, and the system's reason.
    const QString& errorString() const { return error_; }

  private:
    bool fail(const char* what, int error);

    QString path_;
    QByteArray temporary_; // encoded for the system calls
    int descriptor_ = -1;
    bool committed_ = false;
    QString error_;
};
