// Runs the real door for one scripted caller and prints what the session costs:
// idle CPU at a prompt, writes on the caller's line, key-to-echo latency (against cat's
// on the same kind of line), peak memory and the time to the first byte. A measuring tool, not a test: it never fails on a figure.
//
// The caller's line is a SOCK_SEQPACKET socket pair on the door's stdin and stdout, so
// every write the door makes arrives as one record and can be counted.
//
//   walltag_bench [--console] [--ends | --floods N | --many N | --area N] [path to walltag]
//   --console  shows the local screen on a pty (DOORKIT_CONSOLE), as a watching sysop would
//   --ends     instead measures the early ends: hang-up to exit at each wait (end of file,
//              SIGHUP, SIGTERM), and a 10 MB flood at each prompt
//   --many N   instead starts N sessions (unwatched unless --console) and measures the CPU
//              they take together while they all wait at the first question
//   --floods N instead runs only the floods of --ends, N rounds, and prints each prompt's
//              median CPU with the smallest and largest
//   --area N   instead measures the start-up of a networked wall (WALLTAG.NET) with N stored
//              messages in its echo area against an empty area: start to first byte, median

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/launch/door_launch.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kDefaultBinary = WALLTAG_BINARY;
constexpr auto kDriverWait = 1000ms;     // the door's fixed wait after opening the line
constexpr auto kIdleStretch = 10s;       // measured at the first question
constexpr auto kStepTimeout = 10s;       // for any one answer from the door
constexpr auto kQuiet = 150ms;           // no output for this long: the door waits for a key
constexpr int kLettersPerRound = 40;     // below the message width of 65
constexpr int kRounds = 3;               // each types the letters, then erases them with BS
constexpr double kIdleGoalPercent = 0.5;
constexpr double kEchoGoalMs = 1.0;
constexpr double kEchoGoalOfCat = 1.2;  // the door's median echo against cat's on the same kind of line
constexpr std::size_t kFloodBytes = 10 * 1024 * 1024;
constexpr std::size_t kFloodRecord = 1024;  // the door reads up to this much at once
constexpr double kFloodGoalSeconds = 0.25;  // of the door's CPU for one flood
constexpr int kEndRepeats = 5;              // runs per hang-up case
constexpr double kHangupGoalMs = 100.0;
constexpr double kPauseKeyGoalMs = 1000.0;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

bool writeFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A remote caller on COM1 at 38400 with an ANSI terminal and an hour left.
std::string doorSys() {
  return dosLines({"COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", "Bench Caller", "Loopback",
                   "555-555-0100", "555-555-0101", "SECRET", "255", "42", "01/01/26", "3600", "60", "GR",
                   "24", "N", "1,2", "1", "12/31/99", "1", "Z", "0", "0", "0", "9999"});
}

// The door's CPU time so far in clock ticks (utime + stime), or -1.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields after its closing parenthesis are fixed.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Field 3 (state) is fields[0]; utime and stime are fields 14 and 15.
  if (fields.size() < 13) return -1;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

// The door's voluntary context switches so far (each one a wait that slept), or -1.
long long voluntarySwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  constexpr std::string_view kField = "voluntary_ctxt_switches:";
  while (std::getline(in, line))
    if (line.rfind(kField, 0) == 0) return std::atoll(line.c_str() + kField.size());
  return -1;
}

// The door's time on a CPU so far in nanoseconds, finer than the ticks; -1 when the kernel
// keeps no schedstat.
long long cpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = -1;
  in >> running;
  return in ? running : -1;
}

double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(index, samples.size() - 1)];
}

class Session {
 public:
  ~Session() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      launch::reapDoor(pid_, true);
    }
    if (line_ >= 0) close(line_);
    if (consoleMaster_ >= 0) close(consoleMaster_);
    if (consoleSlave_ >= 0) close(consoleSlave_);
  }

  bool prepare(const std::string& binary) {
    try {
      directory_ = std::make_unique<launch::ProgramDirectory>(binary, "walltag-bench");
    } catch (const std::system_error& error) {
      return fail(error.what());
    }
    const std::string root = directory_->root();
    std::error_code error;
    std::filesystem::create_directory(root + "/node1", error);
    if (error) return fail("the program directory");
    const bool written =
        writeFile(directory_->path("WALLTAG.CFG"),
                  dosLines({root + "/automsg.ans", "|11bench wall", "|08the end", "65", "TG"})) &&
        writeFile(directory_->path("WALLTAG.TPL"), dosLines({"|15 ~MSGA~", "|07 ~MSGB~", "|08 by ~NAME~ ~DATE~"})) &&
        writeFile(directory_->path("node1/DOOR.SYS"), doorSys());
    return written || fail("the door's files");
  }

  // WALLTAG.NET naming `area`, and `state` as WALLTAG.NST when not empty (where an
  // earlier run's import stopped).
  bool joinArea(const std::string& area, const std::string& state) {
    const bool written = writeFile(directory_->path("WALLTAG.NET"), dosLines({area, "2:250/1", "Bench Board"})) &&
                         (state.empty() || writeFile(directory_->path("WALLTAG.NST"), state));
    return written || fail("WALLTAG.NET");
  }
  std::string fileText(std::string_view name) const {
    std::ifstream in(directory_->path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  bool start(bool withConsole) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return fail("socketpair");
    line_ = pair[0];
    if (withConsole && !launch::openScreenPty(consoleMaster_, consoleSlave_)) return fail("openpty");
    launch::DoorLaunch door;
    door.program = directory_->program();
    door.arguments = {directory_->path("node1/")};
    door.console = withConsole ? consoleSlave_ : -1;
    door.line = pair[1];
    door.standardError = open("/dev/null", O_WRONLY | O_CLOEXEC);

    started_ = Clock::now();
    const launch::Launched launched = launch::launchDoor(door);
    close(door.line);
    close(door.standardError);
    if (launched.pid < 0) return fail(launched.error.c_str());
    pid_ = launched.pid;
    return true;
  }

  // Reads what arrives for at most `wait`; false once the line has closed.
  bool pump(std::chrono::milliseconds wait) {
    std::array<pollfd, 2> fds{{{line_, POLLIN, 0}, {consoleMaster_, POLLIN, 0}}};
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready <= 0) return ready == 0 || errno == EINTR;
    std::array<char, 65536> buffer{};
    if (fds[1].revents != 0) {
      // The sysop's screen is only drained, so the door never blocks on it.
      const ssize_t n = read(consoleMaster_, buffer.data(), buffer.size());
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(consoleMaster_);
        consoleMaster_ = -1;
      }
    }
    if (fds[0].revents == 0) return true;
    const ssize_t n = recv(line_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n < 0) return true;
    const Clock::time_point now = Clock::now();
    if (records_ == 0) firstByte_ = now;
    lastRecord_ = now;
    ++records_;
    received_.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }

  // Pumps until the raw bytes from `from` on contain the text.
  bool waitFor(std::string_view text, std::size_t from) {
    const Clock::time_point deadline = Clock::now() + kStepTimeout;
    while (received_.find(text, from) == std::string::npos) {
      if (Clock::now() >= deadline || !pump(20ms)) {
        return fail(("\"" + std::string(text) + "\" never came").c_str());
      }
    }
    return true;
  }

  // Pumps until nothing has arrived for the quiet period.
  void settle() {
    const Clock::time_point deadline = Clock::now() + kStepTimeout;
    while (Clock::now() < deadline && Clock::now() - lastRecord_ < kQuiet) pump(10ms);
  }

  bool send(std::string_view bytes) {
    for (char byte : bytes) {
      ++keysSent_;
      if (::send(line_, &byte, 1, MSG_NOSIGNAL) != 1) return fail("send");
    }
    return true;
  }

  // Sends one key and waits for the first record after it; the time between, in ms.
  bool timeEcho(char key, std::vector<double>& samples) {
    const std::size_t recordsBefore = records_;
    const Clock::time_point sent = Clock::now();
    if (!send(std::string_view(&key, 1))) return false;
    const Clock::time_point deadline = sent + kStepTimeout;
    while (records_ == recordsBefore) {
      if (Clock::now() >= deadline || !pump(100ms)) return fail("no echo");
    }
    samples.push_back(millisecondsBetween(sent, lastRecord_));
    // The rest of a split echo must not pass for the next key's.
    for (std::size_t seen = 0; seen != records_;) {
      seen = records_;
      pump(2ms);
    }
    return true;
  }

  // Waits for the door to end, draining its last output; the exit status.
  bool waitExit(launch::DoorExit& exit, rusage& usage) {
    const Clock::time_point deadline = Clock::now() + kStepTimeout;
    while (Clock::now() < deadline) {
      if (const auto done = launch::reapDoor(pid_, false, &usage)) {
        exit = *done;
        exited_ = true;
        for (std::size_t seen = 0; seen != records_;) {
          seen = records_;
          if (!pump(0ms)) break;
        }
        return true;
      }
      if (!pump(20ms)) {
        // The line closed: the door is on its way out.
        const auto gone = launch::reapDoor(pid_, true, &usage);
        exited_ = gone.has_value();
        if (gone) exit = *gone;
        return exited_ || fail("wait4");
      }
    }
    return fail("the door did not end");
  }

  // Ends the caller's side: the door reads end of file.
  void hangUp() { shutdown(line_, SHUT_WR); }
  void signal(int sig) { kill(pid_, sig); }

  // Milliseconds from `from` to the door's exit, draining the line meanwhile; -1 on timeout.
  double msToExit(Clock::time_point from) {
    const int pidFd = launch::openPidFd(pid_);
    const Clock::time_point deadline = Clock::now() + kStepTimeout;
    while (Clock::now() < deadline) {
      std::array<pollfd, 2> fds{{{pidFd, POLLIN, 0}, {line_, POLLIN, 0}}};
      if (poll(fds.data(), fds.size(), 100) > 0 && fds[0].revents != 0) break;
      if (fds[1].revents != 0 && !pump(0ms)) fds[1].fd = -1;
    }
    const Clock::time_point ended = Clock::now();
    if (pidFd >= 0) close(pidFd);
    if (!launch::reapDoor(pid_, false)) return -1;
    exited_ = true;
    return millisecondsBetween(from, ended);
  }

  // Sends `total` bytes of `byte` as fast as the door takes them, in records the door reads
  // whole, draining its output meanwhile; stops early when the door ends. Bytes sent.
  std::size_t flood(std::size_t total, char byte) {
    const std::string record(kFloodRecord, byte);
    std::size_t sent = 0;
    while (sent < total) {
      const ssize_t n = ::send(line_, record.data(), record.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // the door has gone
      pollfd out{line_, POLLOUT, 0};
      poll(&out, 1, 10);
      if (!pump(0ms)) break;
    }
    return sent;
  }

  bool fail(const char* what) {
    std::fprintf(stderr, "walltag_bench: %s (%s)\n", what, errno != 0 ? std::strerror(errno) : "");
    return false;
  }

  pid_t pid() const { return pid_; }
  std::size_t size() const { return received_.size(); }
  std::size_t records() const { return records_; }
  std::size_t keysSent() const { return keysSent_; }
  double msToFirstByte() const { return millisecondsBetween(started_, firstByte_); }

 private:
  std::unique_ptr<launch::ProgramDirectory> directory_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int line_ = -1;
  int consoleMaster_ = -1;
  int consoleSlave_ = -1;  // held open so the console never reads as hung up
  std::string received_;
  std::size_t records_ = 0;
  std::size_t keysSent_ = 0;
  Clock::time_point started_{};
  Clock::time_point firstByte_{};
  Clock::time_point lastRecord_{};
};

// `cat` on a socket pair of the same kind: the round trip of a key with nothing of the
// door's in it, for the key-to-echo comparison. Its keys are sent between the door's, so
// both see the same machine.
class CatEcho {
 public:
  ~CatEcho() {
    if (line_ >= 0) close(line_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool start() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pair[1], STDIN_FILENO);
      dup2(pair[1], STDOUT_FILENO);
      execlp("cat", "cat", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pair[1]);
    line_ = pair[0];
    return pid_ > 0;
  }

  // Sends one key and waits for it to come back; the time between, in ms.
  bool timeEcho(char key, std::vector<double>& samples) {
    const Clock::time_point sent = Clock::now();
    if (::send(line_, &key, 1, MSG_NOSIGNAL) != 1) return false;
    pollfd in{line_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(std::chrono::milliseconds(kStepTimeout).count())) != 1) return false;
    char back = 0;
    if (recv(line_, &back, 1, 0) != 1) return false;
    samples.push_back(millisecondsBetween(sent, Clock::now()));
    // As quiet a pause before the next key as the door's split-echo check gives it.
    poll(&in, 1, 2);
    return true;
  }

 private:
  pid_t pid_ = -1;
  int line_ = -1;
};

enum class Place { kFirstQuestion, kLineEditor, kSaveQuestion, kPause };
constexpr std::array<const char*, 4> kPlaceNames = {"first question", "line editor", "save question",
                                                    "pause prompt"};

// Brings a fresh session to the place and lets the door settle into its wait there.
bool reach(Session& session, Place place) {
  if (!session.waitFor("ter an auto message", 0)) return false;
  std::size_t from = session.size();
  switch (place) {
    case Place::kFirstQuestion:
      break;
    case Place::kLineEditor:
      if (!session.send("y") || !session.waitFor("ter your message", from)) return false;
      from = session.size();
      if (!session.send("half") || !session.waitFor("half", from)) return false;
      break;
    case Place::kSaveQuestion:
      if (!session.send("y") || !session.waitFor("ter your message", from)) return false;
      from = session.size();
      if (!session.send("words\r\r") || !session.waitFor("ve this message", from)) return false;
      break;
    case Place::kPause:  // after a save, so the door's end runs the session close
      if (!session.send("y") || !session.waitFor("ter your message", from)) return false;
      from = session.size();
      if (!session.send("words\r\r") || !session.waitFor("ve this message", from)) return false;
      from = session.size();
      if (!session.send("\r") || !session.waitFor("pause", from)) return false;
      break;
  }
  session.settle();
  return true;
}

double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }
double largest(const std::vector<double>& samples) {
  return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

struct Flood {
  double cpuSeconds = -1;  // the door's, while the flood lasted
  double seconds = 0;
  double mebibytes = 0;
  double msToExit = -1;  // at the pause prompt: from the key to the exit
};

// A 10 MiB flood at `place` in a fresh session. At the pause prompt the key goes first,
// and the time to the exit is what counts.
Flood floodAt(const std::string& binary, bool withConsole, Place place) {
  Flood flood;
  Session session;
  if (!session.prepare(binary) || !session.start(withConsole) || !reach(session, place)) return flood;
  const long long before = cpuNanoseconds(session.pid());
  const Clock::time_point from = Clock::now();
  if (place == Place::kPause && !session.send(" ")) return flood;  // the key, then the flood
  const std::size_t sent = session.flood(kFloodBytes, 'x');
  const long long after = cpuNanoseconds(session.pid());
  flood.seconds = std::chrono::duration<double>(Clock::now() - from).count();
  flood.mebibytes = static_cast<double>(sent) / (1024.0 * 1024.0);
  if (place == Place::kPause) {
    flood.msToExit = session.msToExit(from);
    return flood;
  }
  flood.cpuSeconds = before < 0 || after < 0 ? -1 : static_cast<double>(after - before) / 1e9;
  session.hangUp();
  session.msToExit(Clock::now());
  return flood;
}

// Hang-up to exit at each wait, and a flood at each prompt; each in a fresh session.
int runEnds(const std::string& binary, bool withConsole) {
  std::printf("walltag benchmark: early ends, one fresh session per run%s\n",
              withConsole ? ", local screen on a pty" : ", no local screen");
  struct Way {
    const char* name;
    int signal;  // 0: end of file on the line
  };
  const Way ways[] = {{"end of file", 0}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};
  for (const Place place : {Place::kFirstQuestion, Place::kLineEditor, Place::kPause}) {
    for (const Way& way : ways) {
      std::vector<double> samples;
      for (int i = 0; i < kEndRepeats; ++i) {
        Session session;
        if (!session.prepare(binary) || !session.start(withConsole) || !reach(session, place)) return 1;
        const Clock::time_point at = Clock::now();
        if (way.signal == 0) {
          session.hangUp();
        } else {
          session.signal(way.signal);
        }
        const double ms = session.msToExit(at);
        if (ms < 0) return session.fail("the door outlived the hang-up") ? 1 : 1;
        samples.push_back(ms);
      }
      const std::string what = std::string("hang-up to exit, ") + way.name;
      std::printf("  %-34s %-15s median %.1f ms, largest %.1f ms over %d runs   (goal < %.0f ms)\n", what.c_str(),
                  kPlaceNames[static_cast<std::size_t>(place)], median(samples), largest(samples), kEndRepeats,
                  kHangupGoalMs);
    }
  }
  for (const Place place : {Place::kFirstQuestion, Place::kLineEditor, Place::kSaveQuestion, Place::kPause}) {
    const Flood flood = floodAt(binary, withConsole, place);
    if (flood.cpuSeconds < 0 && flood.msToExit < 0) return 1;
    if (place == Place::kPause) {
      std::printf("  %-34s %-15s %.1f ms with %.1f MiB sent after it   (goal < %.0f ms)\n",
                  "pause key to exit under a flood", kPlaceNames[static_cast<std::size_t>(place)], flood.msToExit,
                  flood.mebibytes, kPauseKeyGoalMs);
      continue;
    }
    std::printf("  %-34s %-15s %.2f s of CPU in %.2f s (%.0f %% of one core) for %.1f MiB\n", "flood of 10 MiB",
                kPlaceNames[static_cast<std::size_t>(place)], flood.cpuSeconds, flood.seconds,
                100.0 * flood.cpuSeconds / flood.seconds, flood.mebibytes);
  }
  return 0;
}

// The floods alone, `rounds` times each, the prompts in turn: on a shared machine one
// run can be a third off, so the median is the figure to compare.
int runFloods(const std::string& binary, bool withConsole, int rounds) {
  std::printf("walltag benchmark: a 10 MiB flood at each prompt, %d rounds%s\n", rounds,
              withConsole ? ", local screen on a pty" : ", no local screen");
  const Place places[] = {Place::kFirstQuestion, Place::kLineEditor, Place::kSaveQuestion};
  std::array<std::vector<double>, std::size(places)> cpu;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < std::size(places); ++i) {
      const Flood flood = floodAt(binary, withConsole, places[i]);
      if (flood.cpuSeconds < 0) return 1;
      cpu[i].push_back(flood.cpuSeconds);
    }
  }
  for (std::size_t i = 0; i < std::size(places); ++i) {
    const auto [least, most] = std::minmax_element(cpu[i].begin(), cpu[i].end());
    std::printf("  %-34s %-15s median %.3f s of CPU, %.3f to %.3f s   (goal <= %.2f s)\n", "flood of 10 MiB",
                kPlaceNames[static_cast<std::size_t>(places[i])], median(cpu[i]), *least, *most, kFloodGoalSeconds);
  }
  return 0;
}

// A stored message as a tosser leaves it: mostly chat, every tenth a wall post from
// another board, each about 400 bytes.
std::string areaMessage(int number) {
  const bool post = number % 10 == 0;
  std::string header(190, '\0');
  header.replace(0, 11, "Area Caller");
  header.replace(36, post ? 7 : 3, post ? "walltag" : "All");
  header.replace(72, post ? 12 : 5, post ? "walltag post" : "hello");
  header.replace(144, 19, "01 Jan 26  10:00:00");
  std::string text = "\x01MSGID: 2:250/2 " + std::to_string(100000 + number) + "\r\x01TZUTC: 0000\r";
  text += post ? "WALLTAG 1\rA: post " + std::to_string(number) + "\rB: \rC: \r" : std::string(300, 'c') + "\r";
  text += "--- bench\r * Origin: Other Board (2:250/2)\r\x01PATH: 250/2\r";
  return header + text + std::string(1, '\0');
}

// Start to first byte, net of the driver wait, for one run of the door in a fresh program
// directory that joins `area` with `state`; the run's WALLTAG.NST in `stateAfter`.
double startUpMs(const std::string& binary, const std::string& area, const std::string& state,
                 std::string* stateAfter) {
  Session session;
  if (!session.prepare(binary) || !session.joinArea(area, state) || !session.start(false)) return -1;
  if (!session.waitFor("ter an auto message", 0)) return -1;
  const double ms = session.msToFirstByte() - static_cast<double>(kDriverWait.count());
  session.hangUp();
  session.msToExit(Clock::now());
  if (stateAfter != nullptr) *stateAfter = session.fileText("WALLTAG.NST");
  return ms;
}

// A networked wall's start-up with `count` messages in the area against an empty one.
int runArea(const std::string& binary, int count) {
  constexpr int kRuns = 9;
  launch::ProgramDirectory scratch(binary, "walltag-bench-area");
  const std::string empty = scratch.path("empty"), full = scratch.path("full");
  std::error_code error;
  std::filesystem::create_directory(empty, error);
  std::filesystem::create_directory(full, error);
  for (int n = 2; n < count + 2; ++n)
    if (!writeFile(full + "/" + std::to_string(n) + ".msg", areaMessage(n))) return 1;
  std::vector<double> emptyRuns, fullRuns;
  std::string emptyState, fullState;
  const double firstEmpty = startUpMs(binary, empty, "", &emptyState);
  const double firstFull = startUpMs(binary, full, "", &fullState);  // reads every message once
  if (firstEmpty < 0 || firstFull < 0) return 1;
  for (int i = 0; i < kRuns; ++i) {
    emptyRuns.push_back(startUpMs(binary, empty, emptyState, nullptr));
    fullRuns.push_back(startUpMs(binary, full, fullState, nullptr));
  }
  const double emptyMs = percentile(emptyRuns, 0.5), fullMs = percentile(fullRuns, 0.5);
  std::printf("walltag benchmark: start-up of a networked wall, start to first byte net of the %lld ms driver wait\n",
              static_cast<long long>(kDriverWait.count()));
  std::printf("  %-34s median %.1f ms over %d runs (first run %.1f ms)\n", "empty echo area", emptyMs, kRuns,
              firstEmpty);
  std::printf("  %-34s median %.1f ms over %d runs (first run, reading all, %.1f ms)\n",
              (std::to_string(count) + " messages in the area").c_str(), fullMs, kRuns, firstFull);
  std::printf("  %-34s %.1f ms   (goal <= 20 ms)\n", "cost of the full area", fullMs - emptyMs);
  return 0;
}

// N sessions at once, all waiting at the first question: their CPU together.
int runMany(const std::string& binary, bool withConsole, int count) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;  // two descriptors a session, three with a console
  setrlimit(RLIMIT_NOFILE, &files);
  std::vector<std::unique_ptr<Session>> sessions;
  for (int i = 0; i < count; ++i) {
    sessions.push_back(std::make_unique<Session>());
    if (!sessions.back()->prepare(binary) || !sessions.back()->start(withConsole)) return 1;
  }
  for (auto& session : sessions)
    if (!session->waitFor("ter an auto message", 0)) return 1;
  for (auto& session : sessions) session->settle();
  auto total = [&] {
    long long sum = 0;
    for (auto& session : sessions) sum += std::max(0LL, cpuNanoseconds(session->pid()));
    return sum;
  };
  auto switches = [&] {
    long long sum = 0;
    for (auto& session : sessions) sum += std::max(0LL, voluntarySwitches(session->pid()));
    return sum;
  };
  const long long before = total();
  const long long switchesBefore = switches();
  const Clock::time_point from = Clock::now();
  std::this_thread::sleep_for(kIdleStretch);
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  const long long used = total() - before;
  const long long woke = switches() - switchesBefore;
  std::printf("walltag benchmark: %d sessions at once, waiting at the first question%s\n", count,
              withConsole ? ", each with a local screen on a pty" : ", unwatched");
  std::printf("  %-34s %.3f %% of one core over %.1f s   (goal < 1 %% unwatched)\n", "CPU of all together",
              100.0 * static_cast<double>(used) / 1e9 / seconds, seconds);
  std::printf("  %-34s %lld voluntary context switches in all\n", "wakeups", woke);
  return 0;
}

int run(int argc, char** argv) {
  bool withConsole = false;
  bool ends = false;
  int many = 0;
  int area = -1;
  int floods = 0;
  std::string binary = kDefaultBinary;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--console") {
      withConsole = true;
    } else if (std::string_view(argv[i]) == "--ends") {
      ends = true;
    } else if (std::string_view(argv[i]) == "--many" && i + 1 < argc) {
      many = std::atoi(argv[++i]);
    } else if (std::string_view(argv[i]) == "--area" && i + 1 < argc) {
      area = std::atoi(argv[++i]);
    } else if (std::string_view(argv[i]) == "--floods" && i + 1 < argc) {
      floods = std::atoi(argv[++i]);
    } else {
      binary = argv[i];
    }
  }
  if (ends) return runEnds(binary, withConsole);
  if (floods > 0) return runFloods(binary, withConsole, floods);
  if (many > 0) return runMany(binary, withConsole, many);
  if (area >= 0) return runArea(binary, area);
  Session session;
  if (!session.prepare(binary) || !session.start(withConsole)) return 1;

  // Texts are matched where the door's colour changes do not split them.
  if (!session.waitFor("ter an auto message", 0)) return 1;
  session.settle();
  const long ticksBefore = cpuTicks(session.pid());
  const long long nanosecondsBefore = cpuNanoseconds(session.pid());
  const long long switchesBefore = voluntarySwitches(session.pid());
  const Clock::time_point idleFrom = Clock::now();
  while (Clock::now() - idleFrom < kIdleStretch) session.pump(100ms);
  const long ticksAfter = cpuTicks(session.pid());
  const long long nanosecondsAfter = cpuNanoseconds(session.pid());
  const long long switchesAfter = voluntarySwitches(session.pid());
  const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleFrom).count();

  std::size_t from = session.size();
  if (!session.send("y") || !session.waitFor("yes", from) || !session.waitFor("ter your message", from)) return 1;
  session.settle();
  std::vector<double> echoes;
  std::vector<double> catEchoes;
  CatEcho cat;
  if (!cat.start()) return session.fail("cat") ? 1 : 1;
  auto typeBoth = [&](char key) { return session.timeEcho(key, echoes) && cat.timeEcho(key, catEchoes); };
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kLettersPerRound; ++i) {
      if (!typeBoth(static_cast<char>('a' + i % 26))) return 1;
    }
    for (int i = 0; i < kLettersPerRound; ++i) {
      if (!typeBoth('\b')) return 1;
    }
  }
  from = session.size();
  if (!session.send("a benchmark message\r\r") || !session.waitFor("ve this message", from)) return 1;
  from = session.size();
  if (!session.send("\r") || !session.waitFor("pause", from)) return 1;
  session.settle();
  if (!session.send(" ")) return 1;
  launch::DoorExit exit;
  rusage usage{};
  if (!session.waitExit(exit, usage)) return 1;

  const double idlePercent = ticksBefore < 0 || ticksAfter < 0
                                 ? -1
                                 : 100.0 * static_cast<double>(ticksAfter - ticksBefore) /
                                       static_cast<double>(sysconf(_SC_CLK_TCK)) / idleSeconds;
  const double finePercent = nanosecondsBefore < 0 || nanosecondsAfter < 0
                                 ? -1
                                 : 100.0 * static_cast<double>(nanosecondsAfter - nanosecondsBefore) / 1e9 /
                                       idleSeconds;
  const double tickPercent = 100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / idleSeconds;
  const double firstByteMs = session.msToFirstByte() - static_cast<double>(kDriverWait.count());

  std::printf("walltag benchmark: one scripted caller session over a SOCK_SEQPACKET socket pair%s\n",
              withConsole ? ", local screen on a pty" : ", no local screen");
  std::printf("  %-34s exit code %d\n", "session end", exit.signal == 0 ? exit.code : -1);
  std::printf("  %-34s %.2f %% of one core over %.1f s, in steps of %.2f %%   (goal < %.1f %%)\n",
              "CPU while waiting at a prompt", idlePercent, idleSeconds, tickPercent, kIdleGoalPercent);
  if (finePercent >= 0) std::printf("  %-34s %.3f %% of one core\n", "  the same from schedstat", finePercent);
  if (switchesBefore >= 0 && switchesAfter >= 0)
    std::printf("  %-34s %lld voluntary context switches over %.1f s   (goal: none unwatched)\n",
                "wakeups while waiting", switchesAfter - switchesBefore, idleSeconds);
  std::printf("  %-34s %zu writes for %zu bytes; %zu keys sent   (goal: one write per burst, not per byte)\n",
              "writes on the caller's line", session.records(), session.size(), session.keysSent());
  std::printf("  %-34s median %.3f ms, 99th percentile %.3f ms over %zu keys   (goal: median < %.0f ms)\n",
              "key sent to its echo received", percentile(echoes, 0.5), percentile(echoes, 0.99), echoes.size(),
              kEchoGoalMs);
  std::printf("  %-34s median %.3f ms, 99th percentile %.3f ms, the same keys in between the door's\n",
              "  the same through cat", percentile(catEchoes, 0.5), percentile(catEchoes, 0.99));
  std::printf("  %-34s %.2f times cat's   (goal <= %.1f)\n", "  door's median echo",
              percentile(echoes, 0.5) / percentile(catEchoes, 0.5), kEchoGoalOfCat);
  std::printf("  %-34s %.1f MiB\n", "peak resident memory", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("  %-34s %.1f ms, net of the %lld ms driver wait\n", "start to first byte on the line", firstByteMs,
              static_cast<long long>(kDriverWait.count()));
  return exit.signal == 0 && exit.code == 0 ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::run(argc, argv); }
