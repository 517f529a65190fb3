#pragma once
// The update package, from its creation to its start. On disk it is reached
// only through descriptors: the file is created exclusively, without
// following a link, in a folder made private just before, so a link planted
// or a file swapped under its name changes nothing of where the bytes go.
// What runs is a sealed copy in memory (memfd, no write, grow, shrink or
// further seal), hashed there and started from there: no writer, the same
// user's or anyone's, can change it after its check, and a script's
// interpreter reads the same sealed bytes. The package gets descriptors 0,
// 1 and 2 only (and, for a script, the sealed copy its interpreter reads).
// No Qt.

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
  // Copies the file's bytes (at most `maxBytes`) into a sealed in-memory
  // file; from here on only that copy counts.
  bool Seal(std::uint64_t maxBytes, std::string& why);
  // SHA-256 of the sealed copy: 64 lower-case hex digits; empty before Seal
  // or when it cannot be read.
  std::string Sha256() const;
  // Starts the sealed copy (fexecve), in a session of its own that outlives
  // us, with the file's name as its only argument word, in our working
  // folder, with descriptors 0, 1 and 2 only (a script also gets the sealed
  // copy as descriptor 3, which its interpreter reads as /dev/fd/3). True
  // once it runs.
  bool Start(std::string& why);
  // Unlinks the name, but only while it still names this file.
  void Remove();

 private:
  void Close();

  int m_folder = -1;
  int m_fd = -1;
  int m_sealed = -1;
  std::string m_name;
  dev_t m_device = 0;
  ino_t m_inode = 0;
};

// Deletes every entry directly in the folder behind `folderFd` that is not
// a folder (a link goes as a link); failures are ignored.
void ClearFolderAt(int folderFd);

}  // namespace update
