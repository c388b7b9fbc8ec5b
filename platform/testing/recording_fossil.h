#pragma once
// A driver that records every call and the bytes sent, and answers from a script.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/fossil.h"

namespace platform::testing {

class RecordingFossil final : public Fossil {
 public:
  std::uint16_t initialize(int port) override {
    calls.push_back("init " + std::to_string(port));
    return initAnswer;
  }
  void driverInfo(int port, DriverInfo& info) override {
    calls.push_back("info " + std::to_string(port));
    info.fossilLevel = 5;
    info.revision = 1;
    info.identification = identification;
  }
  void transmit(int, std::uint8_t ch) override { sent.push_back(static_cast<char>(ch)); }
  std::uint8_t receive(int) override {
    ++receiveCalls;
    if (incoming.empty()) return 0;
    const std::uint8_t c = incoming.front();
    incoming.pop_front();
    if (flood) incoming.push_back(c);  // the caller sends the next one at once
    return c;
  }
  std::uint16_t status(int) override {
    ++statusCalls;
    std::uint16_t s = carrier ? kStatusCarrier : 0;
    if (!incoming.empty()) s |= kStatusReceiveReady;
    return s;
  }
  void flushOutput(int port) override { calls.push_back("flush " + std::to_string(port)); }
  void deinitialize(int port) override { calls.push_back("deinit " + std::to_string(port)); }
  void drain() override { drainedLength = sent.size(); }
  bool hangupSignalled() const override { return signalled; }
  std::size_t receiveWaiting(int) override { return incoming.size(); }

  std::uint16_t initAnswer = kInitOk;
  const char* identification = "Recording test driver";
  bool carrier = true;
  bool signalled = false;  // as after SIGHUP or SIGTERM
  std::deque<std::uint8_t> incoming;
  std::string sent;
  std::vector<std::string> calls;  // every call but transmit, receive and status
  int statusCalls = 0;
  int receiveCalls = 0;
  bool flood = false;             // every byte taken is sent again: a line that never runs dry
  std::size_t drainedLength = 0;  // how much of `sent` had gone out at the last drain
};

}  // namespace platform::testing
