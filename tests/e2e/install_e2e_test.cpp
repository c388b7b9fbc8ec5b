// The door as a sysop sets it up: `cmake --install` of this build into a scratch prefix,
// then a door directory holding a symlink to the installed binary and copies of the
// installed samples. The program directory is the symlink's, so the door's files must
// appear there and never beside the installed binary.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bbsfile/version.h"
#include "platform/testing/scratch_directory.h"
#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/record_codec.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kExitClosed = 0;
constexpr int kWidth = 65;  // the installed WALLTAG.CFG's message width


// The installed header with the banner, and the footer, as an AN display file has them.
const std::string kAnsiHead =
    "\x1B[0;37;40m- \x1B[0;1;36;40mthe wall            \x1B[0;1;30;40mW\x1B[0;37;40ma\x1B[0;1;37;40mLLTAG 1.01 "
    "\x1B[0;1;36;40m- \x1B[0;1;37;40mthe ultimate auto message\x1B[0;1;36;40m; \x1B[0;1;37;40mby the wayfar"
    "\x1B[0;37;40me\x1B[0;1;30;40mr\x1B[0;37;40m\r\n\r\n";
const std::string kAnsiFoot =
    "\r\n\r\n\x1B[0;1;30;40m-\x1B[0;37;40m-\x1B[0;1;37;40m- \x1B[0;1;36;40mleave yours from the door menu "
    "\x1B[0;1;37;40m-\x1B[0;37;40m-\x1B[0;1;30;40m-   ";

std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::optional<std::string> findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream entries(path != nullptr ? path : "");
  for (std::string directory; std::getline(entries, directory, ':');) {
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Runs the command with its output in `log`; its exit code, or -1 when it did not run.
int runCommand(const std::vector<std::string>& arguments, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when every '|' and '`' in the text starts a colour code of the BBS type, so a
// sample template never shows a stray code to callers of that BBS.
bool onlyCodesOf(std::string_view type, std::string_view text, std::string& stray) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto hex = [&](char c) { return digit(c) || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '|' && c != '`') continue;
    const std::string_view code = text.substr(i, 3);
    bool known = false;
    if (code.size() == 3 && c == '|' && digit(code[1]) && digit(code[2])) {
      const int number = (code[1] - '0') * 10 + (code[2] - '0');
      known = number <= (type == "TG" ? 31 : 23);
    } else if (code.size() == 3 && c == '|' && type == "IQ") {
      known = code[1] == 'B' && code[2] >= '0' && code[2] <= '7';
    } else if (code.size() == 3 && c == '`' && type == "TG") {
      known = hex(code[1]) && hex(code[2]);
    }
    if (!known) {
      stray = std::string(code);
      return false;
    }
    i += 2;
  }
  return true;
}

// One install of this build for the whole suite; every test reads from it.
class InstallE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::optional<std::string> cmake = findOnPath("cmake");
    if (!cmake) return;
    cmakeFound_ = true;
    try {
      scratchDirectory_ = std::make_unique<platform::testing::ScratchDirectory>("walltag-install");
    } catch (const std::system_error& error) {
      installError_ = error.what();
      return;
    }
    scratch_ = scratchDirectory_->root();
    prefix_ = scratch_ + "/prefix";
    // The door is built into the top of the build directory, where cmake_install.cmake is.
    const std::string buildDir = fs::path(WALLTAG_BINARY).parent_path().string();
    const std::string log = scratch_ + "/install.log";
    const int code = runCommand({*cmake, "--install", buildDir, "--prefix", prefix_}, log);
    if (code != 0) {
      installError_ = "cmake --install " + buildDir + " ended with " + std::to_string(code) + ":\n" +
                      readWhole(log).value_or("(no log)");
    }
  }

  static void TearDownTestSuite() {
    scratchDirectory_.reset();
    scratch_.clear();
  }

  void SetUp() override {
    if (!cmakeFound_) GTEST_SKIP() << "cmake is not on PATH";
    ASSERT_EQ(installError_, "");
  }

  static std::string installed(const std::string& relative) { return prefix_ + "/" + relative; }
  static std::string sample(const std::string& name) { return installed("share/walltag/" + name); }

  static inline bool cmakeFound_ = false;
  static inline std::string installError_;
  static inline std::unique_ptr<platform::testing::ScratchDirectory> scratchDirectory_;
  static inline std::string scratch_;  // its path without the final "/"
  static inline std::string prefix_;
};

struct Dialect {
  std::string type;
  std::string templateFile;
  std::string ownCode;  // the introducer only this dialect has ("" for RG), or AN's CP437 line
  // The template's line A and its first line, as they look in the display file for
  // a message of one line.
  std::string lineABefore, lineAAfter;
  std::string lineBBefore;  // the start of the ~MSGB~ line, which one line drops
};

const std::vector<Dialect>& dialects() {
  static const std::vector<Dialect> table = {
      {"TG", "WALLTAG-TG.TPL", "`", "`1F ", "`07", "`17 "},
      {"RG", "WALLTAG-RG.TPL", "", "|17|15 ", "|16", "|17|07 "},
      {"IQ", "WALLTAG-IQ.TPL", "|B", "|B1|15 ", "|B0", "|B1|07 "},
      // RG's codes in the template; the display file has them as ANSI.
      {"AN", "WALLTAG-AN.TPL", "\xC4", "\x1B[0;1;37;44m ", "\x1B[0;1;37;40m", "\x1B[0;37;44m "},
  };
  return table;
}

TEST_F(InstallE2eTest, InstallsTheDoorTheSamplesAndTheManPage) {
  struct stat info {};
  ASSERT_EQ(stat(installed("bin/walltag").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0);

  ASSERT_EQ(stat(installed("bin/walltag-preview").c_str(), &info), 0);

  // Man pages and the changelog are gzipped, as a Debian package has them.
  const std::optional<std::string> gzip = findOnPath("gzip");
  ASSERT_TRUE(gzip.has_value());
  const auto gunzipped = [&](const std::string& relative) {
    const std::string out = scratch_ + "/gunzipped";
    EXPECT_EQ(runCommand({*gzip, "-dc", installed(relative)}, out), 0) << relative;
    return readWhole(out).value_or("");
  };
  const std::string man = gunzipped("share/man/man1/walltag.1.gz");
  EXPECT_EQ(man.rfind(".TH WALLTAG 1", 0), 0u);
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(man.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
  }
  for (const char* variable : {"DOORKIT_LINE", "DOORKIT_CONSOLE"}) {
    EXPECT_NE(man.find(variable), std::string::npos) << variable;
  }
  const std::string previewMan = gunzipped("share/man/man1/walltag-preview.1.gz");
  EXPECT_EQ(previewMan.rfind(".TH WALLTAG-PREVIEW 1", 0), 0u);
  EXPECT_NE(previewMan.find("\\-\\-version"), std::string::npos);
  EXPECT_EQ(gunzipped("share/doc/walltag/changelog.gz").rfind("walltag (" WALLTAG_VERSION ") ", 0), 0u);

  const std::optional<std::string> copyright = readWhole(installed("share/doc/walltag/copyright"));
  ASSERT_TRUE(copyright.has_value());
  EXPECT_EQ(copyright->rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright->find("License: GPL-2"), std::string::npos);

  const std::optional<std::string> config = readWhole(sample("WALLTAG.CFG"));
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(splitLines(*config).size(), 6u);
  const std::optional<std::string> dropFile = readWhole(sample("examples/DOOR.SYS"));
  ASSERT_TRUE(dropFile.has_value());
  EXPECT_EQ(dropFile, readWhole(WALLTAG_SOURCE_DIR "/samples/DOOR.SYS")) << "the sample local call";
}

// Each sample template is written in its own dialect: a code of another BBS type would
// reach that BBS's callers as text.
TEST_F(InstallE2eTest, EachTemplateUsesOnlyItsDialectsCodes) {
  for (const Dialect& d : dialects()) {
    SCOPED_TRACE(d.type);
    const std::optional<std::string> text = readWhole(sample(d.templateFile));
    ASSERT_TRUE(text.has_value()) << d.templateFile;
    std::string stray;
    EXPECT_TRUE(onlyCodesOf(d.type, *text, stray)) << "stray code " << stray;
    if (!d.ownCode.empty()) {
      EXPECT_NE(text->find(d.ownCode), std::string::npos) << "no " << d.ownCode << " code";
    }
    for (const char* token : {"~MSGA~", "~MSGB~", "~MSGC~", "~NAME~", "~DATE~", "~TIME~"}) {
      EXPECT_NE(text->find(token), std::string::npos) << token;
    }
  }
}

// A whole save through a symlink to the installed binary, with the installed WALLTAG.CFG
// (its display path and BBS type set) and the dialect's installed template.
TEST_F(InstallE2eTest, SymlinkedDoorSavesAndRebuildsTheDisplayFileInEachDialect) {
  const std::optional<std::string> installedConfig = readWhole(sample("WALLTAG.CFG"));
  ASSERT_TRUE(installedConfig.has_value());
  const std::vector<std::string> configLines = splitLines(*installedConfig);
  ASSERT_EQ(configLines.size(), 6u);
  ASSERT_EQ(configLines[5].rfind("REAL ;", 0), 0u) << "the real name unless the sysop chooses" << configLines[5];
  const std::string header = "|07- |11the wall";  // line 2 without its comment
  ASSERT_EQ(configLines[1].rfind(header + " ;", 0), 0u) << configLines[1];
  ASSERT_EQ(configLines[3].rfind(std::to_string(kWidth) + " ", 0), 0u) << configLines[3];

  const std::string message = "hello from the installed door";
  for (const Dialect& d : dialects()) {
    SCOPED_TRACE(d.type);
    DoorRun run(installed("bin/walltag"));
    std::vector<std::string> lines = configLines;
    lines[0] = run.path("automsg.ans") + " ; the display file";
    lines[4] = d.type + " ; BBS type";
    run.writeFile("WALLTAG.CFG", configText(lines));
    run.writeFile("WALLTAG.TPL", readWhole(sample(d.templateFile)).value_or(""));
    DoorSys caller;
    caller.comPort = "COM1:";
    caller.baud = 38400;
    const std::string dropDirectory = run.writeDropFile(caller);

    ASSERT_TRUE(run.start({dropDirectory}));
    ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
    run.send("y");
    ASSERT_TRUE(run.caller().waitForText(kInstruction, kDoorTimeout)) << run.describe();
    run.send(message + "\r");
    ASSERT_TRUE(run.caller().waitForText(message, kDoorTimeout)) << run.describe();
    run.send("\r");  // an empty line B ends the message
    ASSERT_TRUE(run.caller().waitForText(kSaveQuestion, kDoorTimeout)) << run.describe();
    run.send("\r");  // Enter saves
    ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout)) << run.describe();
    run.send(" ");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
    EXPECT_EQ(run.stderrText(), "");

    // The door's files are the symlink's directory's, not the binary's.
    const std::optional<std::string> stored = run.readFile("WALLTAG.DAT");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), kRecordSize);
    for (const fs::directory_entry& entry : fs::directory_iterator(installed("bin"))) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "walltag" || name == "walltag-preview") << "the door wrote " << name << " beside its binary";
    }

    const std::optional<std::string> display = run.readFile("automsg.ans");
    ASSERT_TRUE(display.has_value());
    const bool ansi = d.type == "AN";
    const std::string head = ansi ? kAnsiHead : header + std::string(12, ' ') + kDisplayBanner + "\r\n\r\n";
    EXPECT_EQ(display->rfind(head, 0), 0u) << *display;
    const std::string padding(kWidth - message.size(), ' ');
    EXPECT_NE(display->find("\r\n" + d.lineABefore + message + padding + d.lineAAfter + "\r\n"), std::string::npos)
        << *display;
    EXPECT_EQ(display->find(d.lineBBefore), std::string::npos) << "the empty line B drops its template line";
    const std::string name = caller.userName + std::string(25 - caller.userName.size(), ' ');
    EXPECT_NE(display->find(ansi ? "posted by \x1B[0;1;36;40m" + name + " \x1B[0;1;30;40mon \x1B[0;36;40m"
                                 : "posted by |11" + name + " |08on |03"),
              std::string::npos)
        << *display;
    const std::string foot = ansi ? kAnsiFoot : "\r\n\r\n|08-|07-|15- |11leave yours from the door menu |15-|07-|08-   ";
    EXPECT_TRUE(display->size() > foot.size() && display->compare(display->size() - foot.size(), foot.size(), foot) == 0)
        << "the footer ends the file:\n" << *display;
  }
}

}  // namespace
}  // namespace e2e
