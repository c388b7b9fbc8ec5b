/*
 * Checks the translation from errno to DOS error numbers and the text built from it. A table
 * drives dosErrorFromErrno through fixed mappings and through the fallback by operation; a scratch
 * directory then supplies real paths for ENOENT, whose answer depends on the disk. The last test
 * follows a number through FileError into describe().
 */
#include "doorfile/dos_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/testing/scratch_directory.h"

namespace doorfile {
namespace {

struct MappingCase {
  int err;
  FileOp op;
  int number;
};

TEST(DosErrorTest, MapsErrnoByOperation) {
  // EIO and EBADF have no row in the errno table, so the operation decides: a read or seek gives
  // 100, a write or rename 101. The other codes here give one number whatever the operation.
  const MappingCase cases[] = {
      {ENOTDIR, FileOp::kOpen, kDosDirectoryMissing},
      {EMFILE, FileOp::kOpen, kDosTooManyOpenFiles},
      {ENFILE, FileOp::kCreate, kDosTooManyOpenFiles},
      {EACCES, FileOp::kOpen, kDosAccessDenied},
      {EPERM, FileOp::kDelete, kDosAccessDenied},
      {EISDIR, FileOp::kOpen, kDosAccessDenied},
      {EROFS, FileOp::kCreate, kDosAccessDenied},
      {ETXTBSY, FileOp::kWrite, kDosAccessDenied},
      {ENOSPC, FileOp::kWrite, kDosWriteFault},
      {EDQUOT, FileOp::kClose, kDosWriteFault},
      {EFBIG, FileOp::kWrite, kDosWriteFault},
      {EIO, FileOp::kRead, kDosReadFault},
      {EIO, FileOp::kSeek, kDosReadFault},
      {EIO, FileOp::kOpen, kDosReadFault},
      {EIO, FileOp::kWrite, kDosWriteFault},
      {EIO, FileOp::kClose, kDosWriteFault},
      {EIO, FileOp::kSync, kDosWriteFault},
      {EIO, FileOp::kCreate, kDosWriteFault},
      {EIO, FileOp::kRename, kDosWriteFault},
      {EBADF, FileOp::kRead, kDosReadFault},
      {EBADF, FileOp::kWrite, kDosWriteFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(fileOpName(c.op)) + " errno " + std::to_string(c.err));
    // The path matters only for ENOENT, which no case here uses, so "/tmp/x" need not exist.
    EXPECT_EQ(dosErrorFromErrno(c.err, c.op, "/tmp/x"), c.number);
  }
}

TEST(DosErrorTest, MissingEntryTellsFileFromDirectory) {
  const platform::testing::ScratchDirectory scratch("walltag-doserr");
  const std::string dir = scratch.root();
  EXPECT_EQ(dosErrorFromErrno(ENOENT, FileOp::kOpen, dir + "/WALLTAG.CFG"), kDosFileMissing);
  EXPECT_EQ(dosErrorFromErrno(ENOENT, FileOp::kOpen, dir + "/gone/WALLTAG.CFG"), kDosDirectoryMissing);
  // Without a slash the directory counts as present, so the answer is 2 and not 3.
  EXPECT_EQ(dosErrorFromErrno(ENOENT, FileOp::kOpen, "WALLTAG.CFG"), kDosFileMissing);
}

TEST(DosErrorTest, DescribeNamesOperationPathNumberAndSystemText) {
  const auto full = FileError::fromErrno(ENOSPC, FileOp::kWrite, "/bbs/WALLTAG.DAT");
  EXPECT_EQ(full.number, kDosWriteFault);
  EXPECT_EQ(full.describe(), "write of /bbs/WALLTAG.DAT failed: DOS error 101 (No space left on device)");

  // sysErrno stays 0, which describe() reports as a short write instead of asking strerror.
  FileError shortWrite;
  shortWrite.number = kDosWriteFault;
  shortWrite.op = FileOp::kWrite;
  shortWrite.path = "/bbs/WALLTAG.TMP";
  EXPECT_EQ(shortWrite.describe(), "write of /bbs/WALLTAG.TMP failed: DOS error 101 (short write)");

  EXPECT_EQ(FileError::fromErrno(EACCES, FileOp::kRename, "/a").describe(),
            "rename of /a failed: DOS error 5 (Permission denied)");
}

}  // namespace
}  // namespace doorfile
