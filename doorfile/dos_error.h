#pragma once
// DOS error numbers: a failed file operation ends the run with one of these as exit code.
#include <string>

namespace doorfile {

enum DosError : int {
  kDosOk = 0,
  kDosFileMissing = 2,
  kDosDirectoryMissing = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosReadFault = 100,
  kDosWriteFault = 101,
};

// Which way the failed operation moved data: an EIO means a read fault or a write fault.
enum class FileOp { kOpen, kCreate, kRead, kWrite, kSeek, kClose, kDelete, kRename, kSync, kLock };

const char* fileOpName(FileOp op);

// Maps errno to a DOS error number. `path` lets ENOENT tell a missing file (2)
// from a missing directory (3).
int dosErrorFromErrno(int err, FileOp op, const std::string& path);

// A failed operation on a door file, with everything the fatal report names.
struct FileError {
  int number = kDosOk;  // the DOS error number, also the exit code
  int sysErrno = 0;     // 0 when the failure was found without errno (a short write)
  FileOp op = FileOp::kOpen;
  std::string path;

  static FileError fromErrno(int err, FileOp op, std::string path);
  // "write of /bbs/WALLTAG.DAT failed: DOS error 101 (No space left on device)"
  std::string describe() const;
};

}  // namespace doorfile
