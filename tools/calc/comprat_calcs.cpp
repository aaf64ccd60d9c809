// COMPRAT: the compression ratio of typed figures, and the bore and stroke chart and the piston
// table read from BORSTR.DBF and PISTONS.DBF in the current folder or the installed data.
#include <algorithm>
#include <cmath>
#include <string>

#include "calculation.h"
#include "comprat/calc.h"
#include "comprat/tables.h"
#include "console/maker_names.h"
#include "console/number_format.h"
#include "dbase/dbf_access.h"
#include "suite/program_main.h"

namespace hv_calc {

namespace {

namespace st = hv::dbase::status;
constexpr const char* kInch = "\"";

float ValueOf(std::string_view text) {
  return static_cast<float>(hv::ParseLeadingNumber(text).value);
}

bool AllBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void RatioLine(Outcome& o, const comprat::RatioResult& r) {
  if (r.ratio) {
    o.Picture("ratio", "", "THE COMPRESSION RATIO IS ###.## TO 1", *r.ratio);
  } else {
    o.NoResult("NO RATIO CAN BE COMPUTED: THE SWEPT VOLUME IS 0 OR LESS");
  }
}

Outcome Ratio(const Values& v) {
  Outcome o;
  const float bore = v["bore"];
  const float gasket_bore = v.Has("gasket-bore") ? v["gasket-bore"] : bore;
  RatioLine(o, comprat::CompressionRatio(bore, v["stroke"], v["head-volume"], v["dome-volume"],
                                         v["deck-height"], v["gasket-thickness"], gasket_bore));
  for (const std::string& w :
       comprat::RatioWarnings(bore, v["stroke"], v["head-volume"], v["dome-volume"],
                              v["deck-height"], v["gasket-thickness"], gasket_bore))
    o.Doubt(w);
  return o;
}

// The chart's lines of one maker and cylinder count, and the tables they were read from.
struct Chart {
  struct Line {
    std::string engine_size, bore, stroke, head_volumes;
  };
  hv::dbase::DbfAccess db{hv::DataDirectories()};
  std::vector<std::string> dirs = hv::DataDirectories();
  std::string search_key;
  std::vector<Line> lines;
};

// Reads the chart; false (with the outcome's error or no-result line) when there is none.
bool ReadChart(const Values& v, Outcome& o, Chart& chart, bool header = true) {
  const int maker = static_cast<int>(v["maker"]);
  const int cylinders = static_cast<int>(v["cylinders"]);
  chart.search_key = comprat::SearchKey(maker, cylinders);
  int table = -1;
  hv::dbase::Status s = chart.db.OpenTable("BORSTR.DBF", 0, table);
  if (s != st::kOk) {
    o.error = "cannot read BORSTR.DBF: " + std::string(hv::dbase::StatusText(s));
    return false;
  }
  int index = -1;
  const comprat::TableOrder order =
      comprat::OpenIndexBeside(chart.db, chart.dirs, "BORSTR.DBF", table, "BS.NDX", index);
  std::vector<comprat::KeyedRow> rows;
  s = comprat::RowsInKeyOrder(chart.db, table, order == comprat::TableOrder::kIndex ? index : -1,
                              comprat::kChartKeyLength, chart.search_key, rows);
  if (s != st::kOk) {
    o.error = std::string("cannot read ") +
              (order == comprat::TableOrder::kIndex ? "BS.NDX" : "BORSTR.DBF") + ": " +
              std::string(hv::dbase::StatusText(s));
    return false;
  }
  if (order != comprat::TableOrder::kIndex) {
    o.Warning(comprat::OrderNoteText(order, "BORSTR.DBF", "BS.NDX"));
  }
  const std::string name(hv::kMakerNames[static_cast<std::size_t>(maker)]);
  const double cyl[] = {static_cast<double>(cylinders)};
  if (header) o.Line(name + hv::FormatPicture(" #_-CYLINDER ENGINES", cyl));
  for (std::size_t k = 0; k < rows.size() && k < comprat::kChartMaxLines; ++k) {
    const std::string& record = rows[k].record;
    chart.lines.push_back({comprat::FieldText(chart.db, table, 3, record),
                           comprat::FieldText(chart.db, table, 4, record),
                           comprat::FieldText(chart.db, table, 5, record),
                           comprat::FieldText(chart.db, table, 6, record)});
  }
  chart.db.CloseTable(table);
  if (index >= 0) chart.db.CloseIndex(index);
  if (chart.lines.empty()) {
    o.NoResult("(no data)");
    return false;
  }
  return true;
}

Outcome ChartCalc(const Values& v) {
  Outcome o;
  Chart chart;
  if (!ReadChart(v, o, chart)) return o;
  Table t;
  t.columns = {"option", "engine_size", "bore", "stroke"};
  t.units = {"", "", "in", "in"};
  o.Line("Option  Engine size     Bore    Stroke");
  for (std::size_t k = 0; k < chart.lines.size(); ++k) {
    const Chart::Line& line = chart.lines[k];
    const double option[] = {static_cast<double>(k + 1)};
    o.Line(hv::FormatPicture("###     ", option) + line.engine_size + " " + line.bore + kInch +
           "  " + line.stroke + kInch);
    t.rows.push_back(
        {std::to_string(k + 1), Trim(line.engine_size), Trim(line.bore), Trim(line.stroke)});
  }
  o.table = std::move(t);
  return o;
}

Outcome Pistons(const Values& v) {
  Outcome o;
  Chart chart;
  if (!ReadChart(v, o, chart, false)) return o;
  const int choice = static_cast<int>(v["line"]);
  if (choice < 1 || choice > static_cast<int>(chart.lines.size())) {
    o.Refuse("line", v.Text("line"), "1 to " + std::to_string(chart.lines.size()));
    return o;
  }
  const Chart::Line& line = chart.lines[static_cast<std::size_t>(choice - 1)];
  const float bore = ValueOf(line.bore);
  const float stroke = ValueOf(line.stroke);
  const float head_volume = v["head-volume"];
  const float gasket_bore = v["gasket-bore"];
  // The engine line as the piston screen tabs it: the cylinders at column 25, the bore at 49.
  const auto tab = [](std::string& text, std::size_t column) {
    if (text.size() < column - 1) text.resize(column - 1, ' ');
  };
  const double cyl[] = {v["cylinders"]};
  std::string engine =
      "ENGINE: " + std::string(hv::kMakerNames[static_cast<std::size_t>(v["maker"])]);
  tab(engine, 25);
  engine += hv::FormatPicture("#_-CYL. ", cyl) + line.engine_size;
  tab(engine, 49);
  o.Line(engine + line.bore + kInch + " STD.BORE    " + line.stroke + kInch + " STROKE");
  o.Line("NORMAL CYLINDER HEAD VOLUMES, CC'S: " + line.head_volumes);

  int table = -1;
  hv::dbase::Status s = chart.db.OpenTable("PISTONS.DBF", 0, table);
  if (s != st::kOk) {
    o.error = "cannot read PISTONS.DBF: " + std::string(hv::dbase::StatusText(s));
    return o;
  }
  int index = -1;
  const comprat::TableOrder order =
      comprat::OpenIndexBeside(chart.db, chart.dirs, "PISTONS.DBF", table, "PS.NDX", index);
  std::vector<comprat::KeyedRow> rows;
  s = comprat::RowsInKeyOrder(chart.db, table, order == comprat::TableOrder::kIndex ? index : -1,
                              comprat::kPistonKeyLength,
                              comprat::PistonKey(chart.search_key, line.engine_size), rows);
  if (s != st::kOk) {
    o.error = std::string("cannot read ") +
              (order == comprat::TableOrder::kIndex ? "PS.NDX" : "PISTONS.DBF") + ": " +
              std::string(hv::dbase::StatusText(s));
    return o;
  }
  if (rows.empty()) {
    o.NoResult("(no data)");
    return o;
  }
  if (order != comprat::TableOrder::kIndex) {
    o.Warning(comprat::OrderNoteText(order, "PISTONS.DBF", "PS.NDX"));
  }
  Table t;
  t.columns = {"trw", "sp", "size", "bore", "dome", "deck", "gasket", "displacement", "ratio"};
  t.units = {"", "", "in", "in", "cc", "in", "in", "in3", ""};
  const double cylinders = v["cylinders"];
  for (const comprat::KeyedRow& row : rows) {
    const std::string& record = row.record;
    const std::string deck = comprat::FieldText(chart.db, table, 16, record);
    const std::string gasket = comprat::FieldText(chart.db, table, 17, record);
    const std::string trw = comprat::FieldText(chart.db, table, 4, record);
    const std::string sp = comprat::FieldText(chart.db, table, 5, record);
    for (int m = 1; m <= 5; ++m) {
      const std::string size = comprat::FieldText(chart.db, table, 4 + 2 * m, record);
      if (AllBlank(size)) break;
      const std::string dome = comprat::FieldText(chart.db, table, 5 + 2 * m, record);
      const comprat::PistonFigures f = comprat::PistonSize(
          bore, ValueOf(size), stroke, static_cast<float>(cylinders), head_volume, ValueOf(dome),
          ValueOf(deck), ValueOf(gasket), gasket_bore);
      const double eff[] = {f.effective_bore};
      const std::string bore_text = hv::FormatPicture("  #.### ", eff);
      std::string text = trw;
      text.append(" ").append(sp).append("  ").append(size).append(bore_text).append(dome);
      text.append("cc  ").append(deck).append("   ").append(gasket).append("    ");
      const double disp[] = {f.displacement};
      const std::string disp_text = hv::FormatPicture("###.##", disp);
      std::string ratio_text;
      if (f.ratio.ratio) {
        const double ratio[] = {*f.ratio.ratio};
        ratio_text = hv::FormatPicture("###.##", ratio);
        text.append(disp_text).append(" CID  ").append(ratio_text).append(" to 1");
      } else {
        text += disp_text + " CID  no ratio";
      }
      o.Line(text);
      t.rows.push_back({Trim(trw), Trim(sp), Trim(size), Trim(bore_text), Trim(dome), Trim(deck),
                        Trim(gasket), Trim(disp_text), Trim(ratio_text)});
    }
  }
  chart.db.CloseTable(table);
  if (index >= 0) chart.db.CloseIndex(index);
  o.table = std::move(t);
  return o;
}

const Input kMaker =
    Ranged({.name = "maker",
            .unit = "",
            .help = "manufacturer number of the chart (haldravek calc chart --help)",
            .integer = true},
           comprat::kMakerRange);
const Input kCylinders =
    Ranged({.name = "cylinders", .unit = "", .help = "number of cylinders", .integer = true},
           comprat::kCylindersRange);

}  // namespace

void AddComprat(std::vector<Calculation>& out) {
  const std::string p = "COMPRAT";
  out.push_back(
      {"ratio",
       p,
       "compression ratio from the engine's figures",
       {{.name = "bore", .unit = "in", .range = "any number", .help = "bore diameter"},
        {.name = "stroke", .unit = "in", .range = "any number", .help = "stroke"},
        {.name = "head-volume", .unit = "cc", .range = "any number", .help = "head volume"},
        {.name = "dome-volume",
         .unit = "cc",
         .range = "any number",
         .help = "piston dome volume (a dish is negative)"},
        {.name = "deck-height", .unit = "in", .range = "any number", .help = "deck height"},
        {.name = "gasket-thickness",
         .unit = "in",
         .range = "any number",
         .help = "head gasket thickness"},
        {.name = "gasket-bore",
         .unit = "in",
         .range = "any number",
         .help = "head gasket bore; default the bore",
         .optional = true}},
       Ratio,
       "--bore 4 --stroke 3.48 --head-volume 64 --dome-volume 5 --deck-height 0.025 "
       "--gasket-thickness 0.04 --gasket-bore 4.1"});
  std::string makers;
  for (int k = 1; k <= 7; ++k) {
    makers += (k > 1 ? ", " : "") + std::to_string(k) + " " + std::string(hv::kMakerNames[k]);
  }
  Input maker = kMaker;
  maker.help = "manufacturer: " + makers;
  out.push_back({"chart",
                 p,
                 "standard bore and stroke chart (table, from BORSTR.DBF)",
                 {maker, kCylinders},
                 ChartCalc,
                 "--maker 1 --cylinders 8"});
  out.push_back({"pistons",
                 p,
                 "compression ratios of the pistons of a chart line (table, PISTONS.DBF)",
                 {maker,
                  kCylinders,
                  {.name = "line",
                   .unit = "",
                   .range = "a line of the chart",
                   .help = "chart line",
                   .integer = true},
                  Ranged({.name = "head-volume", .unit = "cc", .help = "head volume"},
                         comprat::kHeadVolumeRange),
                  {.name = "gasket-bore",
                   .unit = "in",
                   .range = "any number",
                   .help = "head gasket bore; 0: the cylinder bore",
                   .default_value = 0.0f}},
                 Pistons,
                 "--maker 1 --cylinders 8 --line 1 --head-volume 64"});
}

}  // namespace hv_calc
