#pragma once
// The update package on disk, from its creation to its start, reached only
// through descriptors: the file is created exclusively, without following a
// link, in a folder made private just before; it is written, hashed, made
// executable and started through the descriptor, so a link planted or a
// file swapped under its name changes neither where the bytes go nor what
// runs. No Qt.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace update {

class PackageFile {
 public:
  PackageFile() = default;
  // Closes the descriptors; the file stays unless Remove was called.
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  // Makes `folder` private (0700, owned by us; a link there is refused),
  // deletes the files directly in it, and creates `name` in it with
  // O_CREAT|O_EXCL|O_NOFOLLOW, readable and writable by us only. False, with
  // `why`, when any step fails.
  bool Create(const std::string& folder, const std::string& name, std::string& why);
  // Where the download writes.
  int Descriptor() const { return m_fd; }
  // Writing is over: the same file again, read-only, through its descriptor,
  // and the writable descriptor closed (a file open for writing cannot be
  // started).
  bool FinishWriting(std::string& why);
  // SHA-256 of the file's bytes through the descriptor: 64 lower-case hex
  // digits; empty when it cannot be read or holds more than `maxBytes`.
  std::string Sha256(std::uint64_t maxBytes) const;
  // Read, write and execute for the user only, through the descriptor.
  bool MakeExecutable(std::string& why);
  // Starts the file the descriptor holds (execveat with AT_EMPTY_PATH), in a
  // session of its own that outlives us, with the file's name as its only
  // argument word, in our working folder. True once it runs.
  bool Start(std::string& why);
  // Unlinks the name, but only while it still names this file.
  void Remove();

 private:
  void Close();

  int m_folder = -1;
  int m_fd = -1;
  std::string m_name;
  dev_t m_device = 0;
  ino_t m_inode = 0;
};

// Deletes every entry directly in the folder behind `folderFd` that is not
// a folder (a link goes as a link); failures are ignored.
void ClearFolderAt(int folderFd);

}  // namespace update
