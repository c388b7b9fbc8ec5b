#include "doorfile/read_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorfile/byte_reader.h"
#include "platform/testing/scratch_directory.h"
#include "doorfile/text_file.h"

namespace doorfile {
namespace {

namespace fs = std::filesystem;

class ReadOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ + "plain.txt", std::ios::binary) << "one\r\ntwo\r\n";
    ASSERT_EQ(::mkfifo((dir_ + "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ + "zero");
    fs::create_directory(dir_ + "dir");
  }
  platform::testing::ScratchDirectory scratch_{"walltag-readopen"};
  std::string dir_ = scratch_.path();
};

// A FIFO without a writer would block a plain open for ever; a device never ends.
TEST_F(ReadOpenTest, OnlyARegularFileIsTakenAndNothingWaits) {
  struct Case {
    const char* name;
    int number;  // 0: opened
  };
  for (const Case c : {Case{"plain.txt", 0}, Case{"fifo", kDosAccessDenied}, Case{"zero", kDosAccessDenied},
                       Case{"dir", kDosAccessDenied}, Case{"missing", kDosFileMissing}}) {
    SCOPED_TRACE(c.name);
    int fd = 99;
    const auto error = openForReading(dir_ + c.name, fd);
    EXPECT_EQ(error ? error->number : 0, c.number);
    EXPECT_EQ(fd >= 0, c.number == 0);
    if (fd >= 0) ::close(fd);

    TextReader text;
    const auto textError = text.open(dir_ + c.name);
    EXPECT_EQ(textError ? textError->number : 0, c.number);
    ByteReader bytes;
    const auto byteError = bytes.open(dir_ + c.name);
    EXPECT_EQ(byteError ? byteError->number : 0, c.number);
  }
}

// Reading the process's own memory from address 0 fails with EIO: a read fault, kept
// by the reader rather than taken for the end of the file.
TEST(TextReaderReadError, AnEioWhileReadingIsKept) {
  TextReader reader;
  ASSERT_FALSE(reader.open("/proc/self/mem"));
  EXPECT_EQ(reader.readLine().size(), 0u);
  ASSERT_TRUE(reader.error());
  EXPECT_EQ(reader.error()->number, kDosReadFault);
  EXPECT_EQ(reader.error()->op, FileOp::kRead);
}

}  // namespace
}  // namespace doorfile
