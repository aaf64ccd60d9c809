#include "comprat.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "calc.h"
#include "console/number_format.h"
#include "console/text.h"
#include "fields/edit_fields.h"

namespace comprat {

namespace {

namespace st = hv::dbase::status;
using hv::kLineEnd;
using hv::kNoLineEnd;

constexpr const char* kRepeatQuestion = "Enter B to Begin this screen again; M, return to Menu: M";
constexpr const char* kChartHeader = "Option  Engine size     Bore    Stroke";
constexpr const char* kInch = "\"";

float ValueOf(std::string_view text) {
  return static_cast<float>(hv::ParseLeadingNumber(text).value);
}

bool AllBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

Comprat::Comprat(hv::Runtime& rt, std::vector<std::string> data_dirs)
    : console_(rt.console), launcher_(rt.launcher), block_(rt.block), db_(std::move(data_dirs)) {}

void Comprat::Run() {
  for (;;) {
    console_.ClearScreen();
    console_.SetColors(hv::colors::kNormal);
    console_.MoveCursor(1, 19);
    console_.PrintText("        HALDRAVEK COMPRESSION RATIO UTILITY", kLineEnd);
    console_.MoveCursor(5, 19);
    console_.PrintText(" 1  STANDARD ENGINE BORE AND STROKE CHART", kLineEnd);
    console_.MoveCursor(7, 19);
    console_.PrintText(" 2  CALCULATE A COMPRESSION RATIO", kLineEnd);
    console_.MoveCursor(9, 19);
    console_.PrintText(" 3  COMPRESSION RATIOS FOR TRW AND SP PISTONS", kLineEnd);
    console_.MoveCursor(11, 20);
    console_.PrintText("4  EXIT PROGRAM", kLineEnd);
    console_.MoveCursor(22, 10);
    std::int16_t choice = 0;
    console_.PromptInput("ENTER OPTION: ", choice);
    switch (choice) {
      case 1:
        Chart(false);
        break;
      case 2:
        FormulaScreen();
        break;
      case 3:
        Chart(true);
        break;
      case 4:
        if (block_.suiteFlag != 0) launcher_.RunProgram("EngCalc", block_);
        launcher_.EndProgram();
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Formula screen

void Comprat::FormulaScreen() {
  do {
    console_.ClearScreen();
    console_.PrintText("                        ENGINE COMPRESSION RATIO FORMULA", kLineEnd);
    for (int i = 0; i < 3; ++i) console_.PrintText("", kLineEnd);
    struct Row {
      int row;
      const char* prompt;
      float* value;
    };
    const Row rows[] = {
        {5, "          ENTER THE BORE DIAMETER IN INCHES: ", &block_.bore},
        {7, "          ENTER THE ENGINE STROKE IN INCHES: ", &block_.stroke},
        {9, "          ENTER THE HEAD VOLUME IN CC'S    : ", &head_volume_},
        {11, "          ENTER THE PISTON DOME VOL., CC'S : ", &dome_volume_},
        {13, "          ENTER THE DECK HEIGHT IN INCHES  : ", &deck_height_},
        {15, "          ENTER HEAD GASKET THICKNESS, IN. : ", &gasket_thickness_},
    };
    for (const Row& r : rows) {
      // A field ended by its last character leaves no line end, so each row is placed itself.
      console_.MoveCursor(r.row, 1);
      console_.PrintText(r.prompt);
      hv::EditNumber(console_, launcher_, block_, r.row, 46, 6, *r.value);
    }
    if (gasket_bore_ < block_.bore) gasket_bore_ = block_.bore;
    console_.MoveCursor(17, 1);
    console_.PrintText("          ENTER HEAD GASKET BORE DIA., IN. : ");
    hv::EditNumber(console_, launcher_, block_, 17, 46, 6, gasket_bore_);

    const RatioResult r = CompressionRatio(block_.bore, block_.stroke, head_volume_, dome_volume_,
                                           deck_height_, gasket_thickness_, gasket_bore_);
    console_.MoveCursor(20, 22);
    if (r.ratio) {
      console_.SetColors(hv::colors::kBright);
      console_.PrintFormatted("THE COMPRESSION RATIO IS ###.## TO 1", {*r.ratio}, kLineEnd);
      console_.SetColors(hv::colors::kNormal);
    } else {
      console_.PrintText("NO RATIO CAN BE COMPUTED: THE SWEPT VOLUME IS 0 OR LESS", kLineEnd);
    }
  } while (BeginAgain());
}

bool Comprat::BeginAgain() {
  console_.MoveCursor(25, 10);
  console_.PrintText(kRepeatQuestion);
  console_.MoveCursor(25, 65);
  std::string answer;
  // The cursor stays on row 25, so the answer does not scroll the screen.
  console_.PromptInput("", answer, hv::InputOptions{.question_mark = false, .keep_row = true});
  return hv::YesNoAnswer(answer) == "B";
}

void Comprat::PressAnyKey() {
  console_.MoveCursor(25, 25);
  console_.PrintText("(Press any key to continue.)");
  console_.WaitKey();
  console_.MoveCursor(25, 25);
  console_.PrintBlanks(29);
}

// ---------------------------------------------------------------------------------------------
// Manufacturer screen and the bore and stroke chart

void Comprat::ManufacturerScreen() {
  do {
    console_.ClearScreen();
    console_.MoveCursor(1, 31);
    console_.PrintText("MANUFACTURER SCREEN", kLineEnd);
    console_.MoveCursor(2, 31);
    console_.PrintText("FOR BORE AND STROKE", kLineEnd);
    console_.MoveCursor(5, 31);
    console_.PrintText("   MANUFACTURER", kLineEnd);
    console_.PrintText("", kLineEnd);
    for (int k = 1; k <= 7; ++k) {
      console_.TabTo(25);
      console_.PrintNumber(k);
      console_.TabTo(30);
      console_.PrintText(block_.makerNames[static_cast<std::size_t>(k)]);
      if (k == 4) console_.PrintText(" (including DODGE)");
      if (k == 5) console_.PrintText(" (including MERCURY)");
      console_.PrintText("", kLineEnd);
    }
    console_.MoveCursor(21, 10);
    console_.PrintText("ENTER OPTION: ");
    hv::EditInteger(console_, 21, 24, 2, manufacturer_);
  } while (manufacturer_ < 1 || manufacturer_ > 7);
}

void Comprat::CylinderQuestion() {
  while (true) {
    console_.MoveCursor(23, 10);
    // The blanks clear what a refused answer left in the field.
    console_.PrintText("ENTER NUMBER OF CYLINDERS:    ");
    hv::EditInteger(console_, 23, 37, 2, block_.cylinders);
    if (CylindersAccepted(block_.cylinders)) return;
    block_.cylinders = 0;
  }
}

std::string Comprat::Field(int table, int number, const std::string& record) {
  std::string value;
  if (db_.GetField(table, number, record, value) != st::kOk) return "";
  return value;
}

void Comprat::FileError(int row, int column, const char* file, hv::dbase::Status status) {
  console_.MoveCursor(row, column);
  console_.PrintText(
      std::string("(cannot read ") + file + ": " + std::string(hv::dbase::StatusText(status)) + ")",
      kLineEnd);
  PressAnyKey();
}

void Comprat::CloseChartFiles() {
  if (borstr_ >= 0) db_.CloseTable(borstr_);
  if (bs_index_ >= 0) db_.CloseIndex(bs_index_);
  borstr_ = -1;
  bs_index_ = -1;
}

void Comprat::Chart(bool with_pistons) {
  ManufacturerScreen();
  CylinderQuestion();
  const std::string& name = block_.makerNames[static_cast<std::size_t>(manufacturer_)];
  const std::string search_key = SearchKey(manufacturer_, block_.cylinders);

  console_.ClearScreen();
  console_.TabTo(22);
  console_.PrintText("STANDARD ENGINE BORE AND STROKE CHART", kLineEnd);
  console_.PrintBlanks(std::max(0, (61 - static_cast<int>(name.size())) / 2));
  console_.PrintText(name);
  console_.PrintFormatted(" #_-CYLINDER ENGINES", {static_cast<double>(block_.cylinders)},
                          kLineEnd);
  console_.PrintText("", kLineEnd);
  console_.PrintText(kChartHeader, kLineEnd);

  hv::dbase::Status s = db_.OpenTable("BORSTR.DBF", 0, borstr_);
  if (s != st::kOk) {
    borstr_ = -1;
    FileError(7, 18, "BORSTR.DBF", s);
    return;
  }
  s = db_.OpenIndex("BS.NDX", 0, bs_index_);
  if (s != st::kOk) {
    bs_index_ = -1;
    FileError(7, 18, "BS.NDX", s);
    CloseChartFiles();
    return;
  }
  std::string key = search_key;
  std::uint32_t record_number = 0;
  s = db_.FindKey(bs_index_, key, 0, record_number);
  if (s == st::kKeyNotFound || s == st::kNoMoreKeys) {
    console_.MoveCursor(7, 18);
    console_.PrintText("(no data)", kLineEnd);
    PressAnyKey();
    CloseChartFiles();
    return;
  }
  if (s != st::kOk) {
    FileError(7, 18, "BS.NDX", s);
    CloseChartFiles();
    return;
  }

  std::vector<ChartLine> lines;
  for (int k = 1; k <= kChartMaxLines; ++k) {
    ChartLine line;
    line.record = record_number;
    std::string record;
    if (db_.ReadRecord(borstr_, record_number, record) != st::kOk) record.clear();
    line.engine_size = Field(borstr_, 3, record);
    line.bore = Field(borstr_, 4, record);
    line.stroke = Field(borstr_, 5, record);

    if (k == kChartLeftLines + 1) {
      console_.MoveCursor(4, 41);
      console_.PrintText(kChartHeader, kLineEnd);
    }
    const ChartPlace place = ChartLinePlace(k);
    console_.MoveCursor(place.row, place.column);
    console_.PrintFormatted("###     ", {static_cast<double>(k)});
    console_.PrintText(line.engine_size + " " + line.bore + kInch + "  " + line.stroke + kInch,
                       kLineEnd);
    lines.push_back(std::move(line));

    s = db_.FindKey(bs_index_, key, 1, record_number);
    if (s != st::kOk || key.compare(0, search_key.size(), search_key) != 0) break;
  }

  console_.MoveCursor(25, 10);
  console_.PrintText("ENTER OPTION: < 0 = Back to Menu> : ");
  hv::EditInteger(console_, 25, 47, 3, line_choice_);
  if (line_choice_ >= 1 && line_choice_ <= static_cast<int>(lines.size())) {
    const ChartLine& chosen = lines[static_cast<std::size_t>(line_choice_ - 1)];
    block_.bore = ValueOf(chosen.bore);
    block_.stroke = ValueOf(chosen.stroke);
    if (with_pistons) {
      PistonTable(chosen, search_key);
      return;
    }
  }
  CloseChartFiles();
}

// ---------------------------------------------------------------------------------------------
// Piston table

void Comprat::PistonTable(const ChartLine& line, const std::string& search_key) {
  const std::string& name = block_.makerNames[static_cast<std::size_t>(manufacturer_)];
  const std::string piston_key = PistonKey(search_key, line.engine_size);
  do {
    console_.ClearScreen();
    console_.TabTo(36);
    console_.PrintText("PISTON DATA", kLineEnd);
    console_.PrintText("ENGINE: " + name);
    console_.TabTo(25);
    console_.PrintFormatted("#_-CYL. ", {static_cast<double>(block_.cylinders)});
    console_.PrintText(line.engine_size);
    console_.TabTo(49);
    console_.PrintText(line.bore + kInch + " STD.BORE    " + line.stroke + kInch + " STROKE");

    std::string record;
    if (db_.ReadRecord(borstr_, line.record, record) != st::kOk) record.clear();
    console_.MoveCursor(3, 1);
    console_.PrintText("NORMAL CYLINDER HEAD VOLUMES, CC'S: " + Field(borstr_, 6, record),
                       kLineEnd);

    console_.MoveCursor(4, 1);
    console_.PrintText("ENTER A HEAD VOLUME, CC'S: < 0 = Back to Menu> : ");
    hv::EditText(console_, 4, 50, 6, piston_head_volume_);
    // A volume beyond the range of a single ("1E99") gives no ratio: the field is emptied and
    // asked again in place.
    while (!std::isfinite(ValueOf(piston_head_volume_))) {
      piston_head_volume_.clear();
      console_.MoveCursor(4, 50);
      console_.PrintBlanks(7);
      hv::EditText(console_, 4, 50, 6, piston_head_volume_);
    }
    if (piston_head_volume_.empty() || ValueOf(piston_head_volume_) == 0) break;

    console_.MoveCursor(5, 1);
    console_.PrintText("ENTER THE HEAD GASKET BORE DIA: < 0 means Gasket");
    console_.PrintText(" bore = Cyl.bore>: ");
    hv::EditNumber(console_, launcher_, block_, 5, 68, 6, piston_gasket_bore_);

    console_.MoveCursor(6, 33);
    console_.PrintText("Effect.  Usual  Compr.  Engine       Compression");
    console_.MoveCursor(7, 1);
    console_.PrintText("TRW No.    SP No.  Size  Bore");
    console_.TabTo(33);
    console_.PrintText("Dome     Deck   Gasket  Displacem't  Ratio", kLineEnd);

    hv::dbase::Status s = db_.OpenTable("PISTONS.DBF", 0, pistons_);
    if (s != st::kOk) {
      pistons_ = -1;
      FileError(11, 18, "PISTONS.DBF", s);
      break;
    }
    s = db_.OpenIndex("PS.NDX", 0, ps_index_);
    if (s != st::kOk) {
      ps_index_ = -1;
      db_.CloseTable(pistons_);
      pistons_ = -1;
      FileError(11, 18, "PS.NDX", s);
      break;
    }
    const bool shown = PistonRows(piston_key);
    db_.CloseTable(pistons_);
    db_.CloseIndex(ps_index_);
    pistons_ = -1;
    ps_index_ = -1;
    if (!shown) break;
  } while (BeginAgain());
  CloseChartFiles();
}

bool Comprat::PistonRows(const std::string& piston_key) {
  std::string key = piston_key;
  std::uint32_t record_number = 0;
  hv::dbase::Status s = db_.FindKey(ps_index_, key, 0, record_number);
  if (s == st::kKeyNotFound || s == st::kNoMoreKeys) {
    console_.MoveCursor(11, 36);
    console_.PrintText("(no data)", kLineEnd);
    PressAnyKey();
    return false;
  }
  if (s != st::kOk) {
    FileError(11, 18, "PS.NDX", s);
    return false;
  }

  const float head_volume = ValueOf(piston_head_volume_);
  int row_counter = 7;
  console_.SetTextWindow(8, 25);
  while (s == st::kOk && key.compare(0, piston_key.size(), piston_key) == 0) {
    std::string record;
    if (db_.ReadRecord(pistons_, record_number, record) != st::kOk) record.clear();
    const std::string deck = Field(pistons_, 16, record);
    const std::string gasket = Field(pistons_, 17, record);
    const std::string trw = Field(pistons_, 4, record);
    const std::string sp = Field(pistons_, 5, record);
    for (int m = 1; m <= 5; ++m) {
      const std::string size = Field(pistons_, 4 + 2 * m, record);
      if (AllBlank(size)) break;
      const std::string dome = Field(pistons_, 5 + 2 * m, record);

      const float effective_bore =
          hv::StoreSingle(static_cast<double>(block_.bore) + static_cast<double>(ValueOf(size)));
      const float gasket_bore = piston_gasket_bore_ == 0 ? effective_bore : piston_gasket_bore_;
      head_volume_ = head_volume;
      dome_volume_ = ValueOf(dome);
      deck_height_ = ValueOf(deck);
      gasket_thickness_ = ValueOf(gasket);
      gasket_bore_ = gasket_bore;
      const RatioResult r =
          CompressionRatio(effective_bore, block_.stroke, head_volume_, dome_volume_, deck_height_,
                           gasket_thickness_, gasket_bore_);
      const float displacement =
          hv::StoreSingle(static_cast<double>(block_.cylinders) * r.swept_volume);

      ++row_counter;
      if (row_counter == 24) {
        PressAnyKey();
        console_.ClearScreen(hv::Console::ClearWhat::kWindow);
        row_counter = 8;
        console_.MoveCursor(8, 1);
      }
      console_.PrintText(trw + " " + sp + "  " + size);
      console_.PrintFormatted("  #.### ", {effective_bore});
      console_.PrintText(dome + "cc  " + deck + "   " + gasket + "    ");
      if (r.ratio) {
        console_.PrintFormatted("###.## CID  ###.## to 1", {displacement, *r.ratio}, kLineEnd);
      } else {
        console_.PrintFormatted("###.## CID  ", {displacement});
        console_.PrintText("no ratio", kLineEnd);
      }
    }
    s = db_.FindKey(ps_index_, key, 1, record_number);
  }
  console_.SetTextWindow();
  return true;
}

}  // namespace comprat
