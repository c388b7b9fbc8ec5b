// WALLTAG.CFG of any bytes: a verdict for every file, and an accepted one is
// within the limits the later Parts rely on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/config.h"
#include "fuzz/dos_lines.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"

namespace {

std::string cleaned(std::string line) {
  line = line.substr(0, line.find(';'));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchDirectory scratch;
  const std::string path = scratch.write("WALLTAG.CFG", data, size);

  const walltag::ConfigResult result = walltag::readConfig(path);
  FUZZ_CHECK(!result.fileError);

  const auto lines = fuzz::dosLines(data, size, 5);
  const walltag::Config& config = result.config;
  FUZZ_CHECK(config.displayPath == cleaned(lines[0]));
  FUZZ_CHECK(config.displayHeader == cleaned(lines[1]));
  FUZZ_CHECK(config.displayFooter == cleaned(lines[2]));

  std::string type = cleaned(lines[4]).substr(0, 2);
  for (char& c : type)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  FUZZ_CHECK(config.bbsType == type);

  const bool widthInRange = config.messageWidth >= 50 && config.messageWidth <= 79;
  const bool knownType = type == "TG" || type == "RG" || type == "IQ";
  switch (result.problem) {
    case walltag::ConfigProblem::kNone: FUZZ_CHECK(widthInRange && knownType); break;
    case walltag::ConfigProblem::kWidthNotNumeric: break;
    case walltag::ConfigProblem::kWidthOutOfRange: FUZZ_CHECK(!widthInRange); break;
    case walltag::ConfigProblem::kBadBbsType: FUZZ_CHECK(widthInRange && !knownType); break;
  }
  FUZZ_CHECK(result.problem == walltag::ConfigProblem::kNone || !walltag::problemText(result.problem).empty());
  return 0;
}
