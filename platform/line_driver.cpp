#include "platform/line_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/hangup_signal.h"
#include "platform/line_setting.h"
#include "platform/line_signals.h"
#include "platform/process.h"

namespace platform {

namespace {

constexpr std::uint8_t kFossilLevel = 5;
constexpr std::uint8_t kDriverRevision = 0;
// Writes to a descriptor we must not switch to non-blocking (it is shared with the
// BBS) go in pieces small enough that a ready descriptor takes them without blocking.
constexpr std::size_t kBlockingWriteChunk = 512;  // bytes
constexpr int kPollSliceMs = 1000;                // longest single wait for a writable line
constexpr int kMaxEmptyReads = 4;                 // reads of telnet-only bytes per status call
constexpr std::size_t kMaxLines = 4;              // open lines tracked for the exit actions

std::array<LineDriver*, kMaxLines> openLines{};
bool exitActionsRegistered = false;

void registerLine(LineDriver* line) {
  for (auto& slot : openLines) {
    if (slot == nullptr) {
      slot = line;
      return;
    }
  }
}

void unregisterLine(LineDriver* line) {
  for (auto& slot : openLines) {
    if (slot == line) slot = nullptr;
  }
}

void finishAllAtExit() { LineDriver::finishAll(); }

std::int64_t monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

bool isOpenDescriptor(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFL) != -1; }

bool isSocket(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool isLineGoneError(int err) { return err != EINTR && err != EAGAIN && err != EWOULDBLOCK; }

}  // namespace

LineDriver::LineDriver(const char* setting, int stallLimitMs) : stallLimitMs_(stallLimitMs) {
  const std::string_view text = setting == nullptr ? std::string_view{} : std::string_view{setting};
  const std::string_view shown = text.empty() ? std::string_view{"stdio"} : text;
  std::snprintf(identification_.data(), identification_.size(), "Linux line driver on %.*s",
                static_cast<int>(std::min(shown.size(), kMaxSettingLength)), shown.data());

  const LineSetting line = parseLineSetting(text);
  kind_ = line.kind;
  settingFd_ = line.descriptor;
  if (kind_ == Kind::kDevice) std::copy(text.begin(), text.end(), devicePath_.begin());
}

// A line that only held its terminal is still on the exit actions' list; leaving it
// there would have them call a destroyed driver.
LineDriver::~LineDriver() {
  if (open_) writeOut();
  restoreTerminal();
  if (open_) close();
  unregisterLine(this);
}

std::uint16_t LineDriver::initialize(int) {
  if (open_) return kInitOk;
  installLineSignals();
  return open() ? kInitOk : 0;
}

void LineDriver::holdTerminal() {
  if (open_ || rawSet_) return;
  const int fd = kind_ == Kind::kStdio ? STDIN_FILENO : kind_ == Kind::kDescriptor ? settingFd_ : -1;
  if (fd < 0 || ::isatty(fd) != 1 || ::tcgetattr(fd, &savedTermios_) != 0) return;
  termios quiet = savedTermios_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
  if (::tcsetattr(fd, TCSANOW, &quiet) != 0) return;
  readFd_ = fd;
  rawSet_ = true;  // savedTermios_ holds the settings found; every way out puts them back
  registerLine(this);
  registerExitActions();
}

void LineDriver::chooseDescriptor(int fd) {
  if (open_ || fd < 0) return;
  if (rawSet_) {
    restoreTerminal();
    unregisterLine(this);
    readFd_ = -1;
  }
  kind_ = Kind::kDescriptor;
  settingFd_ = fd;
  std::snprintf(identification_.data(), identification_.size(), "Linux line driver on fd:%d", fd);
  holdTerminal();
}

void LineDriver::registerExitActions() {
  if (exitActionsRegistered) return;
  exitActionsRegistered = true;
  onExit(&LineDriver::finishAll);
  std::atexit(&finishAllAtExit);
}

bool LineDriver::open() {
  switch (kind_) {
    case Kind::kNone:
      openError_ = EINVAL;
      return false;
    case Kind::kStdio:
      readFd_ = STDIN_FILENO;
      writeFd_ = STDOUT_FILENO;
      break;
    case Kind::kDescriptor:
      readFd_ = writeFd_ = settingFd_;
      break;
    case Kind::kDevice: {
      const int fd = ::open(devicePath_.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        openError_ = errno;
        return false;
      }
      readFd_ = writeFd_ = fd;
      ownsDescriptor_ = true;
      break;
    }
  }
  if (!isOpenDescriptor(readFd_) || !isOpenDescriptor(writeFd_)) {
    readFd_ = writeFd_ = -1;
    openError_ = EBADF;
    return false;
  }
  openError_ = 0;
  readIsSocket_ = isSocket(readFd_);
  writeIsSocket_ = isSocket(writeFd_);
  writesMayBlock_ = !writeIsSocket_ && (::fcntl(writeFd_, F_GETFL) & O_NONBLOCK) == 0;

  // Keys must arrive one by one, unechoed, and ^C must reach the door as a byte.
  if (::isatty(readFd_) == 1 && (rawSet_ || ::tcgetattr(readFd_, &savedTermios_) == 0)) {
    termios raw = savedTermios_;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;  // reads only follow a poll that saw input; 0 bytes then means hang-up
    raw.c_cc[VTIME] = 0;
    rawSet_ = ::tcsetattr(readFd_, TCSANOW, &raw) == 0;
  }

  open_ = true;
  carrierLost_ = false;
  telnet_.reset();
  outputLength_ = 0;
  inputStart_ = inputEnd_ = 0;
  readyNext_ = readyEnd_ = nullptr;
  unregisterLine(this);  // held before it opened
  registerLine(this);
  registerExitActions();
  return true;
}

void LineDriver::driverInfo(int, DriverInfo& info) {
  info.fossilLevel = kFossilLevel;
  info.revision = kDriverRevision;
  info.identification = identification_.data();
}

void LineDriver::transmit(int, std::uint8_t ch) {
  if (!open_ || carrierLost_) return;  // nobody left to read it
  takeBackReady();  // status() must send this first
  output_[outputLength_++] = ch;
  if (outputLength_ == output_.size()) writeOut();
}

// receive() and status() run for every key the caller sends: the calls below are made
// only when there is output to send or no input left.
std::uint8_t LineDriver::receive(int) {
  if (!open_) return 0;
  takeBackReady();
  if (outputLength_ != 0) writeOut();
  if (inputStart_ == inputEnd_) fillInput();
  if (inputStart_ == inputEnd_) return 0;
  const std::uint8_t key = input_[inputStart_++];
  offerReady();
  return key;
}

std::uint16_t LineDriver::status(int) {
  if (!open_) return 0;
  takeBackReady();
  if (outputLength_ != 0) writeOut();
  if (inputStart_ == inputEnd_) fillInput();
  if (kind_ == Kind::kDevice && !carrierLost()) checkModemCarrier();
  std::uint16_t result = 0;
  // Keys received before the hang-up are still the caller's: the carrier drops once
  // they have been taken.
  const bool received = inputStart_ < inputEnd_;
  if (received) result |= kStatusReceiveReady;
  if (received || !carrierLost()) result |= kStatusCarrier;
  offerReady();
  return result;
}

// What takeReadyKey() took counts as received: the driver's own position catches up,
// and nothing is offered until offerReady() says so again.
void LineDriver::takeBackReady() {
  if (readyNext_ == nullptr) return;
  inputStart_ = static_cast<std::size_t>(readyNext_ - input_.data());
  readyNext_ = readyEnd_ = nullptr;
}

// With no output waiting and no modem carrier to ask, status() would only report the
// keys held and receive() hand them out: takeReadyKey() may take them without a call.
void LineDriver::offerReady() {
  if (outputLength_ != 0 || kind_ == Kind::kDevice || inputStart_ == inputEnd_) return;
  readyNext_ = input_.data() + inputStart_;
  readyEnd_ = input_.data() + inputEnd_;
}

void LineDriver::flushOutput(int) {
  if (!open_) return;
  writeOut();
  if (!carrierLost_ && ::isatty(writeFd_) == 1) ::tcdrain(writeFd_);
}

void LineDriver::deinitialize(int) {
  if (!open_) return;
  writeOut();
  restoreTerminal();
  close();
}

int LineDriver::inputDescriptor() const { return open_ && !carrierLost() ? readFd_ : -1; }

void LineDriver::drain() {
  if (open_) writeOut();
}

bool LineDriver::carrierLost() const { return carrierLost_ || platform::hangupSignalled(); }

bool LineDriver::hangupSignalled() const { return platform::hangupSignalled(); }

std::size_t LineDriver::receiveWaiting(int) {
  takeBackReady();
  std::size_t waiting = inputEnd_ - inputStart_;
  int queued = 0;
  if (open_ && !carrierLost_ && ::ioctl(readFd_, FIONREAD, &queued) == 0 && queued > 0)
    waiting += static_cast<std::size_t>(queued);
  return waiting;
}

void LineDriver::finishAll() {
  for (LineDriver* line : openLines) {
    if (line == nullptr) continue;
    line->writeOut();
    line->restoreTerminal();
  }
}

void LineDriver::restoreAllTerminals() {
  for (LineDriver* line : openLines) {
    if (line != nullptr) line->restoreTerminal();
  }
}

void LineDriver::writeOut() {
  if (outputLength_ == 0) return;  // no clock read for nothing to write
  std::size_t sent = 0;
  std::int64_t deadline = monotonicMs() + stallLimitMs_;
  while (sent < outputLength_ && !carrierLost_) {
    if (writesMayBlock_ && !waitWritable(deadline)) break;
    const std::uint8_t* from = output_.data() + sent;
    const std::size_t left = outputLength_ - sent;
    const ssize_t n =
        writeIsSocket_ ? ::send(writeFd_, from, left, MSG_DONTWAIT | MSG_NOSIGNAL)
                       : ::write(writeFd_, from, writesMayBlock_ ? std::min(left, kBlockingWriteChunk) : left);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      deadline = monotonicMs() + stallLimitMs_;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && !isLineGoneError(errno)) {
      if (!waitWritable(deadline)) break;
    } else {
      loseCarrier();  // EPIPE, ECONNRESET, EIO, ...
    }
  }
  outputLength_ = 0;  // what could not be written went with the line
}

bool LineDriver::waitWritable(std::int64_t deadlineMs) {
  for (;;) {
    if (carrierLost_) return false;
    const std::int64_t left = deadlineMs - monotonicMs();
    // After a hang-up signal, take what goes at once but wait for nothing.
    if (left <= 0 || platform::hangupSignalled()) {
      pollfd now{writeFd_, POLLOUT, 0};
      if (::poll(&now, 1, 0) == 1 && (now.revents & POLLOUT) != 0 &&
          (now.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) {
        return true;
      }
      loseCarrier();
      return false;
    }
    pollfd p{writeFd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, kPollSliceMs)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      loseCarrier();
      return false;
    }
    if (ready == 0) continue;
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      loseCarrier();
      return false;
    }
    if ((p.revents & POLLOUT) != 0) return true;
  }
}

void LineDriver::fillInput() {
  if (inputStart_ < inputEnd_ || carrierLost()) return;
  for (int attempt = 0; attempt < kMaxEmptyReads; ++attempt) {
    const ssize_t n = readSome();
    if (n > 0) {
      inputStart_ = 0;
      inputEnd_ = telnet_.filter(input_.data(), static_cast<std::size_t>(n));
      if (inputEnd_ > 0) return;
      continue;  // only telnet commands: look for keys behind them
    }
    return;
  }
}

// One read that never waits: the bytes read, or 0 with none to read, the carrier lost
// when the line has gone (end of file, EIO on a pty whose master closed, a reset
// connection). A socket needs no poll() first: recv() is told not to wait, so under a
// flood each record costs one call.
ssize_t LineDriver::readSome() {
  if (readIsSocket_) {
    const ssize_t n = ::recv(readFd_, input_.data(), input_.size(), MSG_DONTWAIT);
    if (n > 0) return n;
    if (n == 0 || isLineGoneError(errno)) loseCarrier();
    return 0;
  }
  pollfd p{readFd_, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) return 0;
  if ((p.revents & POLLNVAL) != 0) {
    loseCarrier();
    return 0;
  }
  const ssize_t n = ::read(readFd_, input_.data(), input_.size());
  if (n > 0) return n;
  if (n == 0 || isLineGoneError(errno) || (p.revents & (POLLERR | POLLHUP)) != 0) loseCarrier();
  return 0;
}

void LineDriver::checkModemCarrier() {
  int bits = 0;
  // Lines without modem control (a pty, a USB adapter without DCD) keep their carrier.
  if (::ioctl(readFd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CD) == 0) loseCarrier();
}

void LineDriver::loseCarrier() {
  carrierLost_ = true;
  outputLength_ = 0;
}

void LineDriver::restoreTerminal() {
  if (!rawSet_) return;
  ::tcsetattr(readFd_, TCSANOW, &savedTermios_);
  rawSet_ = false;
}

void LineDriver::close() {
  takeBackReady();
  unregisterLine(this);
  if (ownsDescriptor_) ::close(readFd_);
  ownsDescriptor_ = false;
  open_ = false;
  readFd_ = writeFd_ = -1;
}

LineDriver& lineDriverFromEnvironment() {
  static LineDriver line(std::getenv("DOORKIT_LINE"));
  return line;
}

}  // namespace platform
