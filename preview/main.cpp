// walltag-preview: shows a display file as a BBS caller would see it.
// Everything goes to stdout, messages too: this tool never writes to stderr.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfile/config.h"
#include "bbsfile/version.h"
#include "doorfile/byte_reader.h"
#include "doorfile/file_lookup.h"
#include "doorfile/text_file.h"
#include "preview/ansi_output.h"
#include "preview/config_search.h"
#include "preview/options.h"
#include "preview/png_output.h"
#include "preview/render.h"

namespace {

constexpr std::string_view kName = "walltag-preview: ";
constexpr std::string_view kVersion = "walltag-preview " WALLTAG_VERSION "\n";

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
// Returns the exit code, so that main can report and leave in one statement.
int fail(const std::string& text) {
  print(std::string(kName) + text + "\n");
  return preview::kExitFailed;
}

// The BBS type named in the configuration; its width line does not matter here.
bool configuredType(const std::string& path, std::string& type, std::string& error) {
  // A file error is reported as it stands. Otherwise the type is normalised by knownBbsType, whose
  // empty answer means an unknown type and makes this function fail too.
  const bbsfile::ConfigResult result = bbsfile::readConfig(path);
  if (result.fileError) {
    error = result.fileError->describe();
    return false;
  }
  type = preview::knownBbsType(result.config.bbsType.view());
  if (type.empty()) error = path + ": the BBS type (line 5) is not TG, RG, IQ or AN; give --type";
  return !type.empty();
}

// The steps are chained: each runs only while no problem has come up, so the first problem is the
// one described. On failure `bytes` may already have been resized, so callers must go by the
// result.
bool readWhole(const std::string& path, std::string& bytes, std::string& error) {
  doorfile::ByteReader reader;
  std::uint64_t size = 0;
  auto problem = reader.open(path);
  if (!problem) problem = reader.size(size);
  if (!problem) {
    // The buffer takes the reported size first, then is cut to what was really read. A file that
    // shrank in between leaves no zero bytes at the end.
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    problem = reader.readAt(0, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, got);
    bytes.resize(got);
  }
  if (problem) error = problem->describe();
  return !problem;
}

bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  doorfile::TextWriter writer;
  auto problem = writer.create(path);
  if (!problem) {
    writer.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    // The outcome is taken from close, so it must be called before success is reported.
    problem = writer.close();
  }
  if (problem) error = problem->describe();
  return !problem;
}

}  // namespace

int main(int argc, char** argv) {
  // argc can be 0. Then there is no program name to skip, and the range is empty.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const preview::ParsedOptions parsed = preview::parseOptions(arguments);
  // Tested before the options, because a version request carries none either and would otherwise
  // print the usage.
  if (parsed.version) {
    print(kVersion);
    // stdout is buffered, so a failed write may show only at the flush. The exit code then reports
    // it.
    return std::fflush(stdout) == 0 ? preview::kExitShown : preview::kExitFailed;
  }
  if (!parsed.options) {
    if (!parsed.error.empty()) print(std::string(kName) + parsed.error + "\n");
    print(preview::kUsage);
    // No options and no error text means that help was asked for, which counts as success.
    return parsed.error.empty() ? preview::kExitShown : preview::kExitUsage;
  }
  const preview::Options& options = *parsed.options;

  std::string error;
  std::string type = options.bbsType;
  // A type from --type has already been checked and put in capitals by parseOptions, and then no
  // configuration is looked for or read.
  if (type.empty()) {
    std::string configPath = options.configPath;
    // A path given with --config is used as it is. The search runs only without one.
    if (configPath.empty()) {
      const auto directories =
          preview::configDirectories(doorfile::programDirectory(argc > 0 ? argv[0] : ""), options.displayFile);
      const auto found = preview::findConfig(directories);
      // The third directory is "./", so the message spells it out in words.
      if (!found)
        return fail("no " + std::string(bbsfile::kConfigFile) + " in " + directories[0] + ", " + directories[1] +
                    " or the current directory; give --type TG, RG, IQ or AN, or --config PATH");
      configPath = *found;
    }
    if (!configuredType(configPath, type, error)) return fail(error);
  }

  std::string bytes;
  if (!readWhole(options.displayFile, bytes, error)) return fail(error);
  const preview::Screen screen = preview::renderDisplayFile(bytes, type);
  const preview::RowSpan span = preview::shownRows(screen, options.wholeFile);

  // Without a PNG path the text goes to stdout. With one, a successful run prints nothing.
  if (options.pngPath.empty()) {
    print(preview::toAnsi(screen, span));
    return std::fflush(stdout) == 0 ? preview::kExitShown : preview::kExitFailed;
  }
  const std::vector<std::uint8_t> png = preview::encodePng(screen, span);
  // An empty result is the encoder's sign of failure, so no file is created for it.
  if (png.empty()) return fail("the PNG encoder failed");
  if (!writeWhole(options.pngPath, png, error)) return fail(error);
  return preview::kExitShown;
}
