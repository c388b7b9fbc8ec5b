#pragma once
// The seven serial-driver operations the kit uses, with the results of the
// classic FOSSIL interface. `port` is the port index: port number minus 1.
#include <cstddef>
#include <cstdint>

namespace platform {

struct DriverInfo {
  std::uint8_t fossilLevel = 0;
  std::uint8_t revision = 0;
  const char* identification = "";  // NUL-terminated, static storage of the driver
};

class Fossil {
 public:
  static constexpr std::uint16_t kInitOk = 0x1954;
  // status(): AX with AH in the high byte and AL in the low byte.
  static constexpr std::uint16_t kStatusReceiveReady = 0x0100;  // AH bit 0
  static constexpr std::uint16_t kStatusCarrier = 0x0080;       // AL bit 7

  virtual ~Fossil() = default;
  virtual std::uint16_t initialize(int port) = 0;             // 04h
  virtual void driverInfo(int port, DriverInfo& info) = 0;    // 1Bh
  virtual void transmit(int port, std::uint8_t ch) = 0;       // 01h, queues the byte
  virtual std::uint8_t receive(int port) = 0;                 // 02h
  virtual std::uint16_t status(int port) = 0;                 // 03h
  virtual void flushOutput(int port) = 0;                     // 08h
  virtual void deinitialize(int port) = 0;                    // 05h

  // Not FOSSIL: the descriptor an idle wait polls for caller input, -1 for none.
  virtual int inputDescriptor() const { return -1; }
  // Not FOSSIL: writes queued output now, before the door waits.
  virtual void drain() {}
  // Not FOSSIL: SIGHUP or SIGTERM came, so the program must end; a local session too.
  virtual bool hangupSignalled() const { return false; }
  // Not FOSSIL: received bytes not yet taken, in the driver and the system; an upper
  // bound on the caller's keys waiting.
  virtual std::size_t receiveWaiting(int /*port*/) { return 0; }

  // Not FOSSIL: a received key taken without a call. A driver offers its keys here only
  // while status() would report them and do nothing else (no output to send, no modem to
  // ask), and receive() would hand them out as they are; under a flood most keys come
  // this way. False when none is offered: then status() and receive() as ever.
  bool takeReadyKey(std::uint8_t& key) {
    if (readyNext_ == readyEnd_) return false;
    key = *readyNext_++;
    return true;
  }

 protected:
  // The keys takeReadyKey() hands out; both null when none are offered.
  const std::uint8_t* readyNext_ = nullptr;
  const std::uint8_t* readyEnd_ = nullptr;
};

}  // namespace platform
