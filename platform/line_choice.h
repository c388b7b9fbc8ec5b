#pragma once
// What a drop file may change about the caller's line before it opens: the tests of a
// descriptor it names, and pointing the line at that descriptor.
namespace platform {

class LineDriver;

class LineChoice {
 public:
  virtual ~LineChoice() = default;
  // DOORKIT_LINE is set (to any value): the sysop's setting wins over the drop file.
  virtual bool settingGiven() const = 0;
  virtual bool isSocket(int fd) const = 0;    // an open socket in this process
  virtual bool isTerminal(int fd) const = 0;  // an open terminal in this process
  // Only before the line is initialized.
  virtual void useDescriptor(int fd) = 0;
};

// The program's line and the real descriptors.
class SystemLineChoice final : public LineChoice {
 public:
  explicit SystemLineChoice(LineDriver& line) : line_(line) {}
  bool settingGiven() const override;
  bool isSocket(int fd) const override;
  bool isTerminal(int fd) const override;
  void useDescriptor(int fd) override;

 private:
  LineDriver& line_;
};

}  // namespace platform
