// walltag-preview, run for real on display files the door generated: its ANSI output read
// through libvterm cell by cell, and its PNG read back with libpng.

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbsfile/version.h"
#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"

namespace e2e {
namespace {

constexpr const char* kPreviewBinary = WALLTAG_PREVIEW_BINARY;
constexpr int kExitShown = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kShownRows = 40;  // more than the preview's 25, so nothing scrolls off here


struct Preview {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the preview from its own program directory (holding `config` as WALLTAG.CFG when
// given), in `workingDirectory` under it when one is named; its standard output is the
// socket DoorRun reads.
Preview runPreview(const std::vector<std::string>& arguments, const std::string& config = "",
                   const std::vector<std::pair<std::string, std::string>>& files = {},
                   const std::string& workingDirectory = "") {
  DoorRun run(kPreviewBinary);
  if (!config.empty()) run.writeFile("WALLTAG.CFG", config);
  for (const auto& [name, bytes] : files) {
    const auto slash = name.rfind('/');
    if (slash != std::string::npos) run.makeDirectory(name.substr(0, slash));
    run.writeFile(name, bytes);
  }
  std::vector<std::string> resolved;
  for (const std::string& argument : arguments)
    resolved.push_back(argument.rfind("@", 0) == 0 ? run.path(argument.substr(1)) : argument);
  DoorRun::Options options;
  options.console = false;
  if (!workingDirectory.empty()) {
    run.makeDirectory(workingDirectory);
    options.workingDirectory = run.path(workingDirectory);
  }
  Preview preview;
  if (!run.start(resolved, options) || !run.waitExit()) return preview;
  preview.exitCode = run.exitCode();
  preview.out = run.received();
  preview.err = run.stderrText();
  return preview;
}

// A caller saves one line; the door rewrites automsg.ans. Returns its bytes.
std::string generateDisplayFile(DoorRun& door, const std::string& bbsType, const std::vector<std::string>& tpl,
                                const std::string& line) {
  door.writeFile("WALLTAG.CFG", configText({door.path("automsg.ans"), "|11wall", "|13end", "65", bbsType}));
  door.writeFile("WALLTAG.TPL", configText(tpl));
  DoorSys caller;
  caller.comPort = "COM1:";
  caller.baud = 38400;
  const std::string drop = door.writeDropFile(caller);
  if (!door.start({drop})) return {};
  auto answer = [&](const std::string& shown, std::string_view keys) {
    auto ready = door.caller().waitForText(shown, kDoorTimeout);
    if (ready) door.send(keys);
    return ready;
  };
  EXPECT_TRUE(answer(kQuestion, "y"));
  EXPECT_TRUE(answer(kInstruction, line + "\r"));
  EXPECT_TRUE(door.caller().waitForText(line, kDoorTimeout));
  door.send("\r");  // a blank line ends the message
  EXPECT_TRUE(answer(kSaveQuestion, "\r"));
  EXPECT_TRUE(answer(kPause, " "));
  EXPECT_TRUE(door.waitExit());
  EXPECT_EQ(door.exitCode(), 0) << door.describe();
  return door.readFile("automsg.ans").value_or("");
}

// A run of cells on one row in one colouring.
struct CellRun {
  int row;
  int column;
  std::string text;  // as shown (UTF-8 of one byte each here)
  int foreground;
  int background;
  bool blink;
};

void expectCells(const VtermScreen& screen, const std::vector<CellRun>& runs) {
  for (const CellRun& run : runs) {
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      const int column = run.column + static_cast<int>(i);
      SCOPED_TRACE("row " + std::to_string(run.row) + " column " + std::to_string(column));
      EXPECT_EQ(screen.charAt(run.row, column), static_cast<char32_t>(run.text[i])) << screen.dump();
      EXPECT_EQ(screen.foreground(run.row, column).pc, run.foreground);
      EXPECT_EQ(screen.background(run.row, column).pc, run.background);
      EXPECT_EQ(screen.blink(run.row, column), run.blink);
    }
  }
}

// Each dialect's display file as the door writes it, shown with the configured type.
TEST(PreviewE2eTest, GeneratedDisplayFileIsShownCellByCellInEachDialect) {
  struct Case {
    const char* bbsType;
    std::vector<std::string> tpl;
    std::string typed;
    std::vector<CellRun> cells;  // beyond the head's, which every dialect shares
  };
  const Case cases[] = {
      {"TG", {"`1E~MSGA~", "|08by ~NAME~"}, "x|25y`4Az|B3w",
       {{3, 1, "x", 14, 1, false}, {3, 2, "y", 14, 1, true}, {3, 3, "z|B3w", 10, 4, false},
        {3, 65, " ", 10, 4, false}, {4, 1, "by Joe", 8, 4, false}, {6, 1, "end   ", 13, 4, false}}},
      {"RG", {"|17|14~MSGA~", "|08by ~NAME~"}, "x|25y`4Az",
       {{3, 1, "x|25y`4Az", 14, 1, false}, {3, 65, " ", 14, 1, false}, {4, 1, "by Joe", 8, 1, false}}},
      {"IQ", {"|B2|15~MSGA~", "|08by ~NAME~"}, "x|B5y|25z",
       {{3, 1, "x", 15, 2, false}, {3, 2, "y|25z", 15, 5, false}, {3, 65, " ", 15, 5, false},
        {4, 1, "by Joe", 8, 5, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbsType);
    DoorRun door;
    const std::string display = generateDisplayFile(door, c.bbsType, c.tpl, c.typed);
    ASSERT_FALSE(display.empty());

    // No --type: the type comes from WALLTAG.CFG in the preview's program directory.
    const Preview preview = runPreview({door.path("automsg.ans")}, *door.readFile("WALLTAG.CFG"));
    EXPECT_EQ(preview.exitCode, kExitShown) << preview.out;
    EXPECT_EQ(preview.err, "");
    VtermScreen screen(VtermScreen::Input::kUtf8, kShownRows);
    screen.feed(preview.out);

    std::vector<CellRun> cells = {
        {1, 1, "wall", 11, 0, false}, {1, 17, "W", 8, 0, false}, {1, 18, "a", 7, 0, false},
        {1, 19, "LLTAG 1.01 ", 15, 0, false}, {1, 30, "- ", 11, 0, false}};
    cells.insert(cells.end(), c.cells.begin(), c.cells.end());
    expectCells(screen, cells);
    EXPECT_TRUE(screen.background(3, 66).isDefault) << "the padding ends at the message width";
    EXPECT_EQ(screen.rowText(5), "");
    EXPECT_EQ(screen.findRow("end"), 6);
    EXPECT_TRUE(screen.foreground(7, 1).isDefault) << "colours are reset at the end";
  }
}

// The colour a terminal shows: bold makes a dim foreground bright, as on an ANSI BBS.
int shownForeground(const VtermScreen& screen, int row, int column) {
  const int pc = screen.foreground(row, column).pc;
  return screen.bold(row, column) && pc >= 0 && pc < 8 ? pc + 8 : pc;
}

// The same template, message, header and footer written as RG and as AN look the same:
// through the preview cell for cell, and the AN file straight on a terminal in colour.
TEST(PreviewE2eTest, AnFileLooksExactlyAsTheSameRgFile) {
  // Bright to dim, a background across a foreground change, codes back to back, codes
  // that are text, a colour before a line end, CP437 blocks, the caller's own codes.
  const std::vector<std::string> tpl = {
      "|12\xDB|04\xDB|20|15 ~MSGA~|16", "|19|09bright|01dim|07 ||07 |24 |1|07x |B3`1F|21",
      "|08by |14~NAME~|23|00 ~DATE~"};
  const std::string typed = "x|17y|14z|16w|12";
  std::string shown[2];
  std::string anFile;
  const char* types[2] = {"RG", "AN"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(types[i]);
    DoorRun door;
    const std::string display = generateDisplayFile(door, types[i], tpl, typed);
    ASSERT_FALSE(display.empty());
    EXPECT_EQ(display.find("|12") == std::string::npos, i == 1) << "AN writes its codes in ANSI";
    if (i == 1) anFile = display;
    const Preview preview = runPreview({door.path("automsg.ans")}, *door.readFile("WALLTAG.CFG"));
    ASSERT_EQ(preview.exitCode, kExitShown) << preview.out;
    shown[i] = preview.out;
  }
  VtermScreen rg(VtermScreen::Input::kUtf8, kShownRows);
  VtermScreen an(VtermScreen::Input::kUtf8, kShownRows);
  rg.feed(shown[0]);
  an.feed(shown[1]);
  ASSERT_EQ(rg.findRow("wall"), 1) << rg.dump();
  ASSERT_EQ(rg.findColumn(3, "xy"), 4) << rg.dump();
  VtermScreen terminal(VtermScreen::Input::kBytes, kShownRows);  // an ANSI host showing the file
  terminal.feed(anFile);
  for (int row = 1; row <= kShownRows; ++row) {
    for (int column = 1; column <= VtermScreen::kColumns; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      ASSERT_EQ(an.charAt(row, column), rg.charAt(row, column)) << an.dump() << rg.dump();
      ASSERT_EQ(an.foreground(row, column).pc, rg.foreground(row, column).pc);
      ASSERT_EQ(an.background(row, column).pc, rg.background(row, column).pc);
      ASSERT_EQ(an.blink(row, column), rg.blink(row, column));
      if (rg.charAt(row, column) < 0x80) {
        ASSERT_EQ(terminal.charAt(row, column), rg.charAt(row, column)) << terminal.dump();
      }
      if (rg.charAt(row, column) == U' ' && rg.background(row, column).pc == 0) continue;  // unwritten
      ASSERT_EQ(shownForeground(terminal, row, column), rg.foreground(row, column).pc) << terminal.dump();
      ASSERT_EQ(terminal.background(row, column).pc, rg.background(row, column).pc);
      ASSERT_FALSE(terminal.blink(row, column));
    }
  }
}

// Without --type or --config: the program directory, the display file's, the current one.
TEST(PreviewE2eTest, FindsTheConfigurationBesideItselfTheFileOrInTheCurrentDirectory) {
  // Shown as RG, AN and IQ: the dialect says which configuration was read.
  const std::string bytes = "|B3x|14y";
  const std::string asRg = "|B3x";
  const std::string asAn = "|B3x|14y";
  const std::string asIq = "\x1B[0;93;46my";  // yellow on the cyan of |B3
  const auto config = [](const char* type) { return configText({"/bbs/automsg.ans", "h", "f", "65", type}); };
  struct Case {
    const char* name;
    std::string programConfig;
    bool besideFile;
    bool inCurrent;
    std::string says;
  };
  const Case cases[] = {
      {"the program directory first", config("RG"), true, true, asRg},
      {"then the display file's directory", "", true, true, asAn},
      {"then the current directory", "", false, true, asIq},
      {"none: the error names --type", "", false, false, "give --type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> files = {{"text/auto.ans", bytes}};
    if (c.besideFile) files.emplace_back("text/walltag.cfg", config("AN"));  // any case
    if (c.inCurrent) files.emplace_back("here/WALLTAG.CFG", config("IQ"));
    const Preview preview = runPreview({"@text/auto.ans"}, c.programConfig, files, "here");
    EXPECT_EQ(preview.exitCode, c.besideFile || c.inCurrent || !c.programConfig.empty() ? kExitShown : kExitFailed);
    EXPECT_NE(preview.out.find(c.says), std::string::npos) << preview.out;
    if (c.says == asRg) {
      EXPECT_EQ(preview.out.find("|14"), std::string::npos) << preview.out;
    }
  }
}

TEST(PreviewE2eTest, VersionIsTheProjectVersion) {
  const Preview preview = runPreview({"--version"});
  EXPECT_EQ(preview.exitCode, kExitShown);
  EXPECT_EQ(preview.out, std::string("walltag-preview ") + WALLTAG_VERSION + "\n");
}

TEST(PreviewE2eTest, ShowsTheLast25RowsOrWithAllTheWholeFile) {
  std::string bytes;
  for (int line = 1; line <= 30; ++line) bytes += "|1" + std::to_string(line % 6) + "line " + std::to_string(line) + "\r\n";
  const std::vector<std::pair<std::string, std::string>> files = {{"long.ans", bytes}};
  struct Case {
    std::vector<std::string> arguments;
    int firstLine;
    int lastRow;
  };
  const Case cases[] = {
      {{"--type", "RG", "@long.ans"}, 7, 24},  // a 25-row terminal keeps line 7 on; row 25 waits empty
      {{"--type", "RG", "--all", "@long.ans"}, 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[2]);
    const Preview preview = runPreview(c.arguments, "", files);
    ASSERT_EQ(preview.exitCode, kExitShown) << preview.out;
    VtermScreen screen(VtermScreen::Input::kUtf8, kShownRows);
    screen.feed(preview.out);
    EXPECT_EQ(screen.rowText(1), "line " + std::to_string(c.firstLine)) << screen.dump();
    EXPECT_EQ(screen.rowText(c.lastRow), "line 30") << screen.dump();
    EXPECT_EQ(screen.rowText(c.lastRow + 1), "");
    EXPECT_EQ(screen.foreground(1, 1).pc, 10 + c.firstLine % 6);
  }
}

TEST(PreviewE2eTest, PngIsAValid640By400PictureOfTheScreen) {
  DoorRun run(kPreviewBinary);
  run.writeFile("shown.ans", "`1F\xDB|12 x\r\n|20 ");
  DoorRun::Options options;
  options.console = false;
  ASSERT_TRUE(run.start({"--type", "TG", "--png", run.path("screen.png"), run.path("shown.ans")}, options));
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitShown) << run.received();
  EXPECT_EQ(run.received(), "") << "a picture instead of ANSI";

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, run.path("screen.png").c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
    return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
  };
  EXPECT_EQ(pixel(4, 8), (std::vector<int>{0xFF, 0xFF, 0xFF})) << "white full block";
  EXPECT_EQ(pixel(12, 8), (std::vector<int>{0x00, 0x00, 0xAA})) << "blank on blue";
  EXPECT_EQ(pixel(4, 16 + 8), (std::vector<int>{0xAA, 0x00, 0x00})) << "blank on red, row 2";
}

TEST(PreviewE2eTest, FailuresAreReportedOnStdoutWithTheirExitCode) {
  const std::string goodConfig = configText({"/bbs/automsg.ans", "h", "f", "65", "IQ"});
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string config;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {"display file missing", {"@missing.ans"}, goodConfig, kExitFailed, "missing.ans"},
      {"configured type unknown", {"@shown.ans"}, configText({"x", "h", "f", "65", "WC"}), kExitFailed,
       "not TG, RG, IQ or AN; give --type"},
      {"a bad option", {"--colour", "@shown.ans"}, goodConfig, kExitUsage, "usage: walltag-preview"},
      {"PNG not writable", {"--png", "@no/such/dir/x.png", "@shown.ans"}, goodConfig, kExitFailed, "x.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Preview preview = runPreview(c.arguments, c.config, {{"shown.ans", "|12hello"}});
    EXPECT_EQ(preview.exitCode, c.exitCode);
    EXPECT_NE(preview.out.find(c.says), std::string::npos) << preview.out;
    EXPECT_EQ(preview.err, "") << "nothing goes to stderr";
  }
}

}  // namespace
}  // namespace e2e
