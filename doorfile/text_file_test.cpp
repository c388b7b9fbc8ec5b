/*
 * Checks the line rules of TextReader and the buffering and error reporting of TextWriter on real
 * files in a scratch directory. Input is written as raw bytes by put() and output is read back raw
 * by slurp(), so no line end is translated on the way. Errors are compared by DOS number and, in
 * some tests, by the operation that failed. The test for a full file runs its writer in a child
 * process, because the size limit it sets would otherwise stay with the whole test run.
 */
#include "doorfile/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/scratch_directory.h"

namespace doorfile {
namespace {

class TextFileTest : public ::testing::Test {
 protected:

  std::string put(const std::string& bytes) {
    // The name is the same for every call, so a new put() replaces the earlier content.
    const std::string path = dir_ + "/file.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  platform::testing::ScratchDirectory scratch_{"walltag-text"};
  std::string dir_ = scratch_.root();
};

struct ReadCase {
  const char* name;
  std::string bytes;
  // The final "" in a list would mean a real empty line, not the end: "\r\n\r\nx" gives "", "" and
  // "x".
  std::vector<std::string> lines;  // then every further read is empty and atEnd holds
};

TEST_F(TextFileTest, ReadsLinesAsDos) {
  const std::string longLine(300, 'x');
  const std::vector<ReadCase> cases = {
      {"cr", "one\rtwo\r", {"one", "two"}},
      {"cr lf", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone lf", "one\ntwo\n", {"one", "two"}},
      {"lf cr is two line ends", "one\n\rtwo", {"one", "", "two"}},
      {"cr cr lf", "one\r\r\ntwo", {"one", "", "two"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"empty lines kept", "\r\n\r\nx", {"", "", "x"}},
      {"long line cut, rest skipped", longLine + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {"exactly 255", std::string(255, 'y') + "\nz", {std::string(255, 'y'), "z"}},
      {"1Ah mid-line ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"1Ah at line start", "one\r\n\x1A\r\nmore", {"one"}},
      {"empty file", "", {}},
      {"high bytes kept", "\xB0\xDB\xFF\r\n", {"\xB0\xDB\xFF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader reader;
    ASSERT_FALSE(reader.open(put(c.bytes)));
    for (const auto& expected : c.lines) {
      // atEnd() only peeks, so asking before each line must not lose a byte. It must also be false
      // before an empty line.
      EXPECT_FALSE(reader.atEnd());
      EXPECT_EQ(reader.readLine().str(), expected);
    }
    EXPECT_TRUE(reader.atEnd());
    // Reading on past the end must keep giving empty lines, and must not pick up text after a 1Ah.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.readLine().str(), "");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.error());
    EXPECT_FALSE(reader.close());
  }
}

TEST_F(TextFileTest, LinesAcrossTheReadBufferJoin) {
  // A CR at the last byte of one buffer and its LF at the first of the next.
  std::string bytes(4095, 'a');
  // 4095 letters put the CR at index 4095, the last of the 4096-byte buffer. If the LF were not
  // joined to it, the second line would come out empty instead of "b".
  bytes += "\r\nb\r\n";
  TextReader reader;
  ASSERT_FALSE(reader.open(put(bytes)));
  // Of the 4095 letters 255 are kept and 3840 skipped.
  EXPECT_EQ(reader.readLine().size(), 255u);
  EXPECT_EQ(reader.readLine().str(), "b");
  EXPECT_TRUE(reader.atEnd());
}

TEST_F(TextFileTest, RewindStartsOverEvenAfterTheEnd) {
  TextReader reader;
  // The literal is in two parts because "\x1Ac" would be read as one longer hex escape.
  ASSERT_FALSE(reader.open(put("a\r\nb\x1A" "c")));
  EXPECT_EQ(reader.readLine().str(), "a");
  EXPECT_EQ(reader.readLine().str(), "b");
  // This read meets the 1Ah and marks the file as ended; rewind() has to clear that mark as well
  // as the position.
  EXPECT_EQ(reader.readLine().str(), "");
  ASSERT_FALSE(reader.rewind());
  EXPECT_EQ(reader.readLine().str(), "a");
  EXPECT_EQ(reader.readLine().str(), "b");
  EXPECT_TRUE(reader.atEnd());
}

TEST_F(TextFileTest, OpenFailuresGiveDosNumbers) {
  TextReader reader;
  auto missing = reader.open(dir_ + "/nothing.txt");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->number, kDosFileMissing);
  EXPECT_EQ(missing->op, FileOp::kOpen);
  EXPECT_EQ(reader.readLine().str(), "");
  EXPECT_TRUE(reader.atEnd());

  // The same reader is opened again, so the error of the first attempt must not linger.
  auto noDirectory = reader.open(dir_ + "/none/nothing.txt");
  ASSERT_TRUE(noDirectory);
  EXPECT_EQ(noDirectory->number, kDosDirectoryMissing);

  // Linux would open a directory for reading; a door file must not be one.
  auto directory = reader.open(dir_);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->number, kDosAccessDenied);
}

TEST_F(TextFileTest, WriterEndsLinesWithCrLf) {
  const std::string path = dir_ + "/out.txt";
  TextWriter writer;
  ASSERT_FALSE(writer.create(path));
  writer.writeLine("first");
  // Three calls make one line; only writeLine() adds a line end.
  writer.write("par");
  writer.write("tial");
  writer.writeLine("");
  writer.writeLine("");
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(slurp(path), "first\r\npartial\r\n\r\n");
}

TEST_F(TextFileTest, WriterTruncatesAndWritesMoreThanItsBuffer) {
  // The new text is 7892 bytes with its line end, so without truncation 2108 old bytes would
  // remain. It also overfills the buffer: 4096 bytes go out during the write and 3796 at close.
  const std::string path = put(std::string(10000, 'o'));
  std::string big;
  for (int i = 0; i < 1000; ++i) big += "line " + std::to_string(i);
  TextWriter writer;
  ASSERT_FALSE(writer.create(path));
  writer.writeLine(big);
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(slurp(path), big + "\r\n");
}

TEST_F(TextFileTest, WriterCreateFailsInMissingDirectory) {
  TextWriter writer;
  auto error = writer.create(dir_ + "/none/out.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, kDosDirectoryMissing);
  EXPECT_EQ(error->op, FileOp::kCreate);
  // The error kept by create() makes this write do nothing, and close() then returns that same
  // error.
  writer.writeLine("dropped");
  auto atClose = writer.close();
  ASSERT_TRUE(atClose);
  EXPECT_EQ(atClose->number, kDosDirectoryMissing);
}

TEST_F(TextFileTest, WriterOverFileSizeLimitReportsWriteFault) {
  const std::string path = dir_ + "/limited.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Child: 1000 bytes allowed, 20000 written. Only the exit status speaks.
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit in bytes. With SIGXFSZ ignored, a write past the limit fails with EFBIG
    // instead of killing the child.
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TextWriter writer;
    // Exit 1 means create failed, 2 that no error was reported, 3 a wrong operation or errno, 4 a
    // wrong DOS number.
    if (writer.create(path)) ::_exit(1);
    // The first flush offers 4096 bytes: 1000 are stored, the retry for the other 3096 fails with
    // EFBIG, and the lines after that are dropped.
    for (int i = 0; i < 1000; ++i) writer.writeLine("0123456789012345678");
    const auto error = writer.close();
    if (!error) ::_exit(2);
    if (error->op != FileOp::kWrite || error->sysErrno != EFBIG) ::_exit(3);
    ::_exit(error->number == kDosWriteFault ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False if a signal ended the child, in which case the exit status would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The part that fit was written in full before the limit hit.
  EXPECT_EQ(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace doorfile
