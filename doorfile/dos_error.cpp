#include "doorfile/dos_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

namespace doorfile {
namespace {

struct ErrnoMapping {
  int err;
  int number;
};

// The one table from errno to DOS error numbers. ENOENT and EIO-like faults
// depend on the path and the direction of the operation, see below.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kDosFileMissing},     {ENOTDIR, kDosDirectoryMissing},
    {EMFILE, kDosTooManyOpenFiles}, {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},    {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},    {EROFS, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},   {ENOSPC, kDosWriteFault},
    {EDQUOT, kDosWriteFault},      {EFBIG, kDosWriteFault},
};

constexpr const char* kOpNames[] = {"open",  "create", "read",   "write", "seek",
                                    "close", "delete", "rename", "sync",  "lock"};

// Operations that change the disk fail with a write fault; the others with a read fault.
bool writesToDisk(FileOp op) {
  switch (op) {
    case FileOp::kWrite:
    case FileOp::kClose:
    case FileOp::kSync:
    case FileOp::kCreate:
    case FileOp::kRename:
    case FileOp::kDelete:
      return true;
    case FileOp::kOpen:
    case FileOp::kRead:
    case FileOp::kSeek:
    case FileOp::kLock:
      return false;
  }
  return true;
}

// True when the directory part of `path` does not exist (or is no directory).
bool directoryMissing(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;  // the current directory exists
  const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return true;
  return !S_ISDIR(info.st_mode);
}

}  // namespace

const char* fileOpName(FileOp op) {
  const auto index = static_cast<std::size_t>(op);
  return index < std::size(kOpNames) ? kOpNames[index] : "access";
}

int dosErrorFromErrno(int err, FileOp op, const std::string& path) {
  for (const auto& mapping : kErrnoTable) {
    if (mapping.err != err) continue;
    if (err == ENOENT && directoryMissing(path)) return kDosDirectoryMissing;
    return mapping.number;
  }
  return writesToDisk(op) ? kDosWriteFault : kDosReadFault;
}

FileError FileError::fromErrno(int err, FileOp op, std::string path) {
  FileError error;
  error.number = dosErrorFromErrno(err, op, path);
  error.sysErrno = err;
  error.op = op;
  error.path = std::move(path);
  return error;
}

std::string FileError::describe() const {
  std::string text = fileOpName(op);
  text += " of ";
  text += path;
  text += " failed: DOS error ";
  text += std::to_string(number);
  text += " (";
  text += sysErrno == 0 ? "short write" : std::strerror(sysErrno);
  text += ")";
  return text;
}

}  // namespace doorfile
