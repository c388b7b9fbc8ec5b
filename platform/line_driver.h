#pragma once
// The caller's line on Linux, offering the serial driver's seven operations over a
// descriptor: standard input and output, an inherited descriptor, or a serial device,
// as DOORKIT_LINE names it (line_setting.h). Every port index maps to this one line.
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/fossil.h"
#include "platform/line_setting.h"
#include "platform/telnet_filter.h"

namespace platform {

class LineDriver final : public Fossil {
 public:
  static constexpr std::size_t kOutputBufferSize = 4096;  // bytes queued before a write
  static constexpr std::size_t kInputBufferSize = 1024;   // bytes taken per read
  static constexpr std::size_t kMaxSettingLength = kMaxLineSettingLength;  // a longer setting never opens
  // A peer that takes no output for this long is treated as gone, so a stuck
  // connection cannot hold the door (and its time limit) forever.
  static constexpr int kDefaultStallLimitMs = 60'000;

  // `setting` as in DOORKIT_LINE; nullptr means stdio. Nothing is opened until initialize.
  explicit LineDriver(const char* setting, int stallLimitMs = kDefaultStallLimitMs);
  ~LineDriver() override;
  LineDriver(const LineDriver&) = delete;
  LineDriver& operator=(const LineDriver&) = delete;

  std::uint16_t initialize(int port) override;           // 04h: 1954h once the line is open
  void driverInfo(int port, DriverInfo& info) override;  // 1Bh
  void transmit(int port, std::uint8_t ch) override;     // 01h
  std::uint8_t receive(int port) override;               // 02h: 0 when nothing waits
  std::uint16_t status(int port) override;               // 03h
  void flushOutput(int port) override;                   // 08h
  void deinitialize(int port) override;                  // 05h

  // At program start, before any session: a caller's ^C on a cooked tty line must not
  // become SIGINT, nor their typing be echoed, while the door reads nothing from them.
  // Switches ISIG and ECHO off now; initialize() makes the line raw from the same saved
  // settings, and every way out puts those back.
  void holdTerminal();
  // Before initialize: the line becomes descriptor `fd`, as "fd:N" makes it, for a drop
  // file that names the caller's socket. A terminal held for the old setting is put back.
  void chooseDescriptor(int fd);

  // The read descriptor while the line is open and has carrier, else -1, so an
  // idle wait does not spin on a line at its end.
  int inputDescriptor() const override;
  void drain() override;
  bool hangupSignalled() const override;
  std::size_t receiveWaiting(int port) override;

  const char* identification() const { return identification_.data(); }
  // Why the last initialize failed: 0 when it did not, EINVAL for a setting that names
  // no line, EBADF for a descriptor that is not open, else the device open's errno.
  int openError() const { return openError_; }
  bool carrierLost() const;

  // Every open line: flushes its output and restores its terminal settings. Runs at exit.
  static void finishAll();
  // Restores terminal settings only; safe inside a signal handler.
  static void restoreAllTerminals();

 private:
  using Kind = LineSetting::Kind;

  bool open();
  static void registerExitActions();
  void writeOut();
  bool waitWritable(std::int64_t deadlineMs);
  void fillInput();
  ssize_t readSome();
  void takeBackReady();
  void offerReady();
  void checkModemCarrier();
  void loseCarrier();
  void restoreTerminal();
  void close();

  Kind kind_ = Kind::kNone;
  int settingFd_ = -1;  // N of "fd:N"
  std::array<char, kMaxSettingLength + 1> devicePath_{};
  std::array<char, kMaxSettingLength + 32> identification_{};
  int stallLimitMs_;

  bool open_ = false;
  bool ownsDescriptor_ = false;  // a device we opened, closed again at deinitialize
  bool readIsSocket_ = false;   // read with recv(MSG_DONTWAIT)
  bool writeIsSocket_ = false;  // written with send(MSG_DONTWAIT | MSG_NOSIGNAL)
  bool writesMayBlock_ = false; // a blocking descriptor: poll before each small write
  bool carrierLost_ = false;
  int openError_ = 0;
  int readFd_ = -1;
  int writeFd_ = -1;

  bool rawSet_ = false;  // savedTermios_ holds the settings to put back on readFd_
  termios savedTermios_{};

  TelnetFilter telnet_;
  std::array<std::uint8_t, kOutputBufferSize> output_{};
  std::size_t outputLength_ = 0;
  std::array<std::uint8_t, kInputBufferSize> input_{};
  std::size_t inputStart_ = 0;
  std::size_t inputEnd_ = 0;
};

// The program's one line, configured by DOORKIT_LINE (static storage).
LineDriver& lineDriverFromEnvironment();

}  // namespace platform
