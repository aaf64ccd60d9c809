#include "comprat.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "calc.h"
#include "console/help.h"
#include "console/maker_names.h"
#include "console/number_format.h"
#include "console/text.h"
#include "dbase/table_set.h"
#include "fields/edit_fields.h"
#include "tables.h"

namespace comprat {

namespace {

namespace st = hv::dbase::status;
using hv::kLineEnd;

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
    : con_(rt.console),
      launcher_(rt.launcher),
      block_(rt.block),
      data_dirs_(data_dirs),
      db_(std::move(data_dirs)) {
  static const hv::HelpBook book(kHelpText);
  con_.SetHelpBook(&book);
}

std::string Comprat::MakerName(int k) const {
  const auto names = block_.makerNames;
  const bool handed_on = std::any_of(names.begin() + 1, names.end(),
                                     [](const std::string& name) { return !name.empty(); });
  if (handed_on) return names[static_cast<std::size_t>(k)];
  return std::string(hv::kMakerNames[static_cast<std::size_t>(k)]);
}

void Comprat::Run() {
  for (;;) {
    con_.SetHelpTopic("menu");
    con_.ClearScreen();
    con_.SetColors(hv::colors::kNormal);
    con_.MoveCursor(1, 19);
    con_.PrintText("        HALDRAVEK COMPRESSION RATIO UTILITY", kLineEnd);
    con_.MoveCursor(5, 19);
    con_.PrintText(" 1  STANDARD ENGINE BORE AND STROKE CHART", kLineEnd);
    con_.MoveCursor(7, 19);
    con_.PrintText(" 2  CALCULATE A COMPRESSION RATIO", kLineEnd);
    con_.MoveCursor(9, 19);
    con_.PrintText(" 3  COMPRESSION RATIOS FOR TRW AND SP PISTONS", kLineEnd);
    con_.MoveCursor(11, 20);
    con_.PrintText("4  EXIT PROGRAM", kLineEnd);
    con_.MoveCursor(22, 10);
    std::int16_t choice = 0;
    con_.PromptInput("ENTER OPTION: ", choice);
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
  con_.SetHelpTopic("formula");
  do {
    con_.ClearScreen();
    con_.PrintText("                        ENGINE COMPRESSION RATIO FORMULA", kLineEnd);
    for (int i = 0; i < 3; ++i) con_.PrintText("", kLineEnd);
    struct Row {
      int row;
      const char* prompt;
      float* value;
      RatioFigure figure;
    };
    const Row rows[] = {
        {5, "          ENTER THE BORE DIAMETER IN INCHES: ", &block_.bore, RatioFigure::kBore},
        {7, "          ENTER THE ENGINE STROKE IN INCHES: ", &block_.stroke, RatioFigure::kStroke},
        {9, "          ENTER THE HEAD VOLUME IN CC'S    : ", &head_volume_,
         RatioFigure::kHeadVolume},
        {11, "          ENTER THE PISTON DOME VOL., CC'S : ", &dome_volume_,
         RatioFigure::kDomeVolume},
        {13, "          ENTER THE DECK HEIGHT IN INCHES  : ", &deck_height_,
         RatioFigure::kDeckHeight},
        {15, "          ENTER HEAD GASKET THICKNESS, IN. : ", &gasket_thickness_,
         RatioFigure::kGasketThickness},
    };
    // A figure no engine has is taken as typed; the empty row under it says what looks wrong.
    auto warn = [this](int row, RatioFigure figure, float value) {
      const std::string warning = RatioFigureWarning(figure, value);
      if (!warning.empty()) con_.PrintAt(row + 1, 11, warning.substr(0, 69));
    };
    for (const Row& r : rows) {
      // A field ended by its last character leaves no line end, so each row is placed itself.
      con_.MoveCursor(r.row, 1);
      con_.PrintText(r.prompt);
      hv::EditNumber(con_, launcher_, block_, r.row, 46, 6, *r.value);
      warn(r.row, r.figure, *r.value);
    }
    if (gasket_bore_ < block_.bore) gasket_bore_ = block_.bore;
    con_.MoveCursor(17, 1);
    con_.PrintText("          ENTER HEAD GASKET BORE DIA., IN. : ");
    hv::EditNumber(con_, launcher_, block_, 17, 46, 6, gasket_bore_);
    warn(17, RatioFigure::kGasketBore, gasket_bore_);

    const RatioResult r = CompressionRatio(block_.bore, block_.stroke, head_volume_, dome_volume_,
                                           deck_height_, gasket_thickness_, gasket_bore_);
    con_.MoveCursor(20, 22);
    if (r.ratio) {
      con_.SetColors(hv::colors::kBright);
      con_.PrintFormatted("THE COMPRESSION RATIO IS ###.## TO 1", {*r.ratio}, kLineEnd);
      con_.SetColors(hv::colors::kNormal);
    } else {
      con_.PrintText("NO RATIO CAN BE COMPUTED: THE SWEPT VOLUME IS 0 OR LESS", kLineEnd);
    }
  } while (BeginAgain());
}

bool Comprat::BeginAgain() {
  con_.MoveCursor(25, 10);
  con_.PrintText(kRepeatQuestion);
  con_.MoveCursor(25, 65);
  std::string answer;
  // The cursor stays on row 25, so the answer does not scroll the screen.
  con_.PromptInput("", answer, hv::InputOptions{.question_mark = false, .keep_row = true});
  return hv::YesNoAnswer(answer) == "B";
}

void Comprat::PressAnyKey() {
  con_.MoveCursor(25, 25);
  con_.PrintText("(Press any key to continue.)");
  con_.WaitKey();
  con_.MoveCursor(25, 25);
  con_.PrintBlanks(29);
}

// ---------------------------------------------------------------------------------------------
// Manufacturer screen and the bore and stroke chart

void Comprat::ManufacturerScreen() {
  con_.SetHelpTopic("makers");
  do {
    con_.ClearScreen();
    con_.MoveCursor(1, 31);
    con_.PrintText("MANUFACTURER SCREEN", kLineEnd);
    con_.MoveCursor(2, 31);
    con_.PrintText("FOR BORE AND STROKE", kLineEnd);
    con_.MoveCursor(5, 31);
    con_.PrintText("   MANUFACTURER", kLineEnd);
    con_.PrintText("", kLineEnd);
    for (int k = 1; k <= 7; ++k) {
      con_.TabTo(25);
      con_.PrintNumber(k);
      con_.TabTo(30);
      con_.PrintText(MakerName(k));
      if (k == 4) con_.PrintText(" (including DODGE)");
      if (k == 5) con_.PrintText(" (including MERCURY)");
      con_.PrintText("", kLineEnd);
    }
    con_.MoveCursor(21, 10);
    con_.PrintText("ENTER OPTION: ");
    hv::EditInteger(con_, 21, 24, 2, manufacturer_);
  } while (!kMakerRange.accepts(manufacturer_));
}

void Comprat::CylinderQuestion() {
  con_.SetHelpTopic("cylinders");
  while (true) {
    con_.MoveCursor(23, 10);
    // The blanks clear what a refused answer left in the field.
    con_.PrintText("ENTER NUMBER OF CYLINDERS:    ");
    hv::EditInteger(con_, 23, 37, 2, block_.cylinders);
    if (CylindersAccepted(block_.cylinders)) return;
    block_.cylinders = 0;
  }
}

std::string Comprat::Field(int table, int number, const std::string& record) {
  return FieldText(db_, table, number, record);
}

void Comprat::FileError(int row, int column, const char* file, hv::dbase::Status status) {
  con_.MoveCursor(row, column);
  con_.PrintText(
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
  con_.SetHelpTopic(with_pistons ? "chart_pistons" : "chart");
  const std::string name = MakerName(manufacturer_);
  const std::string search_key = SearchKey(manufacturer_, block_.cylinders);

  con_.ClearScreen();
  con_.TabTo(22);
  con_.PrintText("STANDARD ENGINE BORE AND STROKE CHART", kLineEnd);
  con_.PrintBlanks(std::max(0, (61 - static_cast<int>(name.size())) / 2));
  con_.PrintText(name);
  con_.PrintFormatted(" #_-CYLINDER ENGINES", {static_cast<double>(block_.cylinders)}, kLineEnd);
  con_.PrintText("", kLineEnd);
  con_.PrintText(kChartHeader, kLineEnd);

  hv::dbase::Status s = db_.OpenTable("BORSTR.DBF", 0, borstr_);
  if (s != st::kOk) {
    borstr_ = -1;
    FileError(7, 18, "BORSTR.DBF", s);
    return;
  }
  const Order order = OpenIndexBeside(db_, data_dirs_, "BORSTR.DBF", borstr_, "BS.NDX", bs_index_);
  std::vector<KeyedRow> rows;
  s = RowsInKeyOrder(db_, borstr_, order == Order::kIndex ? bs_index_ : -1, kChartKeyLength,
                     search_key, rows);
  if (s != st::kOk) {
    FileError(7, 18, order == Order::kIndex ? "BS.NDX" : "BORSTR.DBF", s);
    CloseChartFiles();
    return;
  }
  if (rows.empty()) {
    con_.MoveCursor(7, 18);
    con_.PrintText("(no data)", kLineEnd);
    PressAnyKey();
    CloseChartFiles();
    return;
  }

  std::vector<ChartLine> lines;
  for (int k = 1; k <= kChartMaxLines && k <= static_cast<int>(rows.size()); ++k) {
    const KeyedRow& row = rows[static_cast<std::size_t>(k - 1)];
    ChartLine line;
    line.record = row.record_number;
    const std::string& record = row.record;
    line.engine_size = Field(borstr_, 3, record);
    line.bore = Field(borstr_, 4, record);
    line.stroke = Field(borstr_, 5, record);

    if (k == kChartLeftLines + 1) {
      con_.MoveCursor(4, 41);
      con_.PrintText(kChartHeader, kLineEnd);
    }
    const ChartPlace place = ChartLinePlace(k);
    con_.MoveCursor(place.row, place.column);
    con_.PrintFormatted("###     ", {static_cast<double>(k)});
    con_.PrintText(line.engine_size + " " + line.bore + kInch + "  " + line.stroke + kInch,
                   kLineEnd);
    lines.push_back(std::move(line));
  }
  OrderNote(order, "BORSTR.DBF", "BS.NDX");

  con_.MoveCursor(25, 10);
  con_.PrintText("ENTER OPTION: < 0 = Back to Menu> : ");
  hv::EditInteger(con_, 25, 47, 3, line_choice_);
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
  con_.SetHelpTopic("pistons");
  const std::string name = MakerName(manufacturer_);
  const std::string piston_key = PistonKey(search_key, line.engine_size);
  do {
    con_.ClearScreen();
    con_.TabTo(36);
    con_.PrintText("PISTON DATA", kLineEnd);
    con_.PrintText("ENGINE: " + name);
    con_.TabTo(25);
    con_.PrintFormatted("#_-CYL. ", {static_cast<double>(block_.cylinders)});
    con_.PrintText(line.engine_size);
    con_.TabTo(49);
    con_.PrintText(line.bore + kInch + " STD.BORE    " + line.stroke + kInch + " STROKE");

    std::string record;
    if (db_.ReadRecord(borstr_, line.record, record) != st::kOk) record.clear();
    con_.MoveCursor(3, 1);
    con_.PrintText("NORMAL CYLINDER HEAD VOLUMES, CC'S: " + Field(borstr_, 6, record), kLineEnd);

    con_.MoveCursor(4, 1);
    con_.PrintText("ENTER A HEAD VOLUME, CC'S: < 0 = Back to Menu> : ");
    hv::EditText(con_, 4, 50, 6, piston_head_volume_);
    // A volume beyond the range of a single ("1E99") gives no ratio: the field is emptied and
    // asked again in place.
    while (!std::isfinite(ValueOf(piston_head_volume_))) {
      piston_head_volume_.clear();
      con_.MoveCursor(4, 50);
      con_.PrintBlanks(7);
      hv::EditText(con_, 4, 50, 6, piston_head_volume_);
    }
    if (piston_head_volume_.empty() || ValueOf(piston_head_volume_) == 0) break;

    con_.MoveCursor(5, 1);
    con_.PrintText("ENTER THE HEAD GASKET BORE DIA: < 0 means Gasket");
    con_.PrintText(" bore = Cyl.bore>: ");
    hv::EditNumber(con_, launcher_, block_, 5, 68, 6, piston_gasket_bore_);

    con_.MoveCursor(6, 33);
    con_.PrintText("Effect.  Usual  Compr.  Engine       Compression");
    con_.MoveCursor(7, 1);
    con_.PrintText("TRW No.    SP No.  Size  Bore");
    con_.TabTo(33);
    con_.PrintText("Dome     Deck   Gasket  Displacem't  Ratio", kLineEnd);

    hv::dbase::Status s = db_.OpenTable("PISTONS.DBF", 0, pistons_);
    if (s != st::kOk) {
      pistons_ = -1;
      FileError(11, 18, "PISTONS.DBF", s);
      break;
    }
    const bool shown = PistonRows(piston_key);
    db_.CloseTable(pistons_);
    if (ps_index_ >= 0) db_.CloseIndex(ps_index_);
    pistons_ = -1;
    ps_index_ = -1;
    if (!shown) break;
  } while (BeginAgain());
  CloseChartFiles();
}

bool Comprat::PistonRows(const std::string& piston_key) {
  const Order order =
      OpenIndexBeside(db_, data_dirs_, "PISTONS.DBF", pistons_, "PS.NDX", ps_index_);
  std::vector<KeyedRow> rows;
  const hv::dbase::Status s = RowsInKeyOrder(db_, pistons_, order == Order::kIndex ? ps_index_ : -1,
                                             kPistonKeyLength, piston_key, rows);
  if (s != st::kOk) {
    FileError(11, 18, order == Order::kIndex ? "PS.NDX" : "PISTONS.DBF", s);
    return false;
  }
  if (rows.empty()) {
    con_.MoveCursor(11, 36);
    con_.PrintText("(no data)", kLineEnd);
    PressAnyKey();
    return false;
  }
  OrderNote(order, "PISTONS.DBF", "PS.NDX");

  const float head_volume = ValueOf(piston_head_volume_);
  int row_counter = 7;
  con_.SetTextWindow(8, 25);
  for (const KeyedRow& row : rows) {
    const std::string& record = row.record;
    const std::string deck = Field(pistons_, 16, record);
    const std::string gasket = Field(pistons_, 17, record);
    const std::string trw = Field(pistons_, 4, record);
    const std::string sp = Field(pistons_, 5, record);
    for (int m = 1; m <= 5; ++m) {
      const std::string size = Field(pistons_, 4 + 2 * m, record);
      if (AllBlank(size)) break;
      const std::string dome = Field(pistons_, 5 + 2 * m, record);

      head_volume_ = head_volume;
      dome_volume_ = ValueOf(dome);
      deck_height_ = ValueOf(deck);
      gasket_thickness_ = ValueOf(gasket);
      const PistonFigures figures =
          PistonSize(block_.bore, ValueOf(size), block_.stroke, block_.cylinders, head_volume_,
                     dome_volume_, deck_height_, gasket_thickness_, piston_gasket_bore_);
      const float effective_bore = figures.effective_bore;
      gasket_bore_ = figures.gasket_bore;
      const RatioResult& r = figures.ratio;
      const float displacement = figures.displacement;

      ++row_counter;
      if (row_counter == 24) {
        PressAnyKey();
        con_.ClearScreen(hv::Console::ClearWhat::kWindow);
        row_counter = 8;
        con_.MoveCursor(8, 1);
      }
      con_.PrintText(std::string(trw).append(" ").append(sp).append("  ").append(size));
      con_.PrintFormatted("  #.### ", {effective_bore});
      con_.PrintText(
          std::string(dome).append("cc  ").append(deck).append("   ").append(gasket).append(
              "    "));
      if (r.ratio) {
        con_.PrintFormatted("###.## CID  ###.## to 1", {displacement, *r.ratio}, kLineEnd);
      } else {
        con_.PrintFormatted("###.## CID  ", {displacement});
        con_.PrintText("no ratio", kLineEnd);
      }
    }
  }
  con_.SetTextWindow();
  return true;
}

void Comprat::OrderNote(Order order, const std::string& table_name, const std::string& index_name) {
  if (order == Order::kIndex) return;
  const std::string note = OrderNoteText(order, table_name, index_name) + " Press a key.";
  const hv::Console::State saved = con_.SaveState();
  con_.SetTextWindow();
  con_.SetColors(hv::colors::kBright);
  con_.PrintAt(25, 1, std::string(hv::kCols - 1, ' '));
  con_.PrintAt(25, 1, note.substr(0, hv::kCols - 1));
  con_.SetColors(hv::colors::kNormal);
  con_.WaitKey();
  con_.RestoreState(saved);
}

}  // namespace comprat
