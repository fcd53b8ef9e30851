#pragma once
// Putting a whole file in place in one step, in plain POSIX: the app and the capture
// helper, which has no Qt, both write their files through it. The file is made as a
// hidden part beside its target and then moved over the target, so readers see the
// earlier file or the whole new one, never half of it.
#include <cstddef>
#include <string>

class PartFile {
  public:
    // `target`: the file to make, bytes as the system takes them. `partTemplate` names the
    // part, its last "XXXXXX" standing for six random letters or digits; empty: "." + the
    // target's name + "-" + a random number + ".part" in the target's folder.
    explicit PartFile(std::string target, std::string partTemplate = {});
    // Removes the part unless it was moved into place; errno is left as it was.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Each returns false on failure, errno telling why.

    // Makes the part fresh and empty, with the mode the umask gives a new file, and keeps
    // it open for write().
    bool create();
    // The part's path once created.
    const std::string& partPath() const { return part_; }
    // Appends all of `data` to the part.
    bool write(const void* data, std::size_t size);
    // Closes the part; some file systems report a full disk only then.
    bool close();
    // Closes the part if it is open and moves it to the target: over a file there when
    // `replaceExisting`; else never over one, even one that appeared meanwhile (EEXIST).
    // No fsync: the file need not survive a power cut, and syncing would often take
    // longer than making it.
    bool moveIntoPlace(bool replaceExisting = true);

  private:
    std::string target_;
    std::string template_;
    std::string part_;
    int descriptor_ = -1;
    bool moved_ = false;
};
