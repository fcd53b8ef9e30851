#pragma once
// The helper's output: a file written beside its target and moved into place, so a
// reader never sees half a file, and every failure carries the system's reason.
#include "platform/PartFile.h"

#include <cstddef>
#include <string>

class OutputFile {
  public:
    // `path`: absolute, bytes as the system takes them.
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each returns false after the first failure; errorString() then holds its reason.
    // Unless committed, nothing is left behind.
    bool open();
    bool write(const char* data, std::size_t size);
    // Closes the file and moves it over the target.
    bool commit();

    // One line: what failed, the target, and the system's reason.
    const std::string& errorString() const { return error_; }

  private:
    bool fail(const char* what, int error);

    std::string path_;
    PartFile part_;
    bool opened_ = false;
    std::string error_;
};
