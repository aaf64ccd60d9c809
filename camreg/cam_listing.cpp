// The list of camshafts in part-number order (main-menu choices 4 and 5): on the screen a page at
// a time, or on the printer.
#include <vector>

#include "camreg_shared.h"

namespace camreg {

namespace status = hv::dbase::status;
using hv::kLineEnd;
using hv::kNoLineEnd;
using hv::dbase::Status;

namespace {

// The fields a row of the list shows, and the column each starts in.
struct ListColumn {
  int column;
  Field field;
};
constexpr ListColumn kListColumns[] = {
    {1, kPartNumber},         {11, kTtcoPartNumber},     {21, kFamilyKey},
    {28, kIntakeDuration050}, {33, kExhaustDuration050}, {39, kSaeDuration},
    {50, kIntakeCenterline},  {55, kExhaustCenterline},  {62, kSpringLoadSeat},
    {67, kSpringLoadOpen},
};

}  // namespace

void CamReg::CamshaftList(bool print) {
  CamFiles files(db_);
  OpenCamFiles(files);
  std::vector<std::string> rows;
  std::string key;
  std::uint32_t record_number = 0;
  Status st = db_.FindKey(files.hg, key, 0, record_number);
  while (st == status::kOk) {
    std::string record;
    CamRecord v;
    Status rs = ReadCamRecord(db_, files.table, record_number, record, v);
    if (rs != status::kOk) {
      rows.push_back(Fit(key, 10) + "(record " + std::to_string(record_number) +
                     " cannot be read: " + StatusWords(rs) + ")");
    } else if (record[0] != '*') {
      std::string row;
      for (const ListColumn& column : kListColumns) {
        Place(row, column.column, Printable(v[column.field]));
      }
      rows.push_back(row);
    }
    st = db_.FindKey(files.hg, key, 1, record_number);
  }
  files.Close();

  std::string head1, head2;
  Place(head1, 1, "H.G.");
  Place(head1, 11, "TTCo");
  Place(head1, 21, "Eng.");
  Place(head1, 28, ".050 Dur.");
  Place(head1, 39, "SAE Dur.");
  Place(head1, 50, "Lobe Ctr.");
  Place(head1, 62, "Spr. Load");
  Place(head2, 1, "Part No.");
  Place(head2, 11, "Part No.");
  Place(head2, 21, "Fam.");
  Place(head2, 28, "Int  Exh");
  Place(head2, 40, "Int Exh");
  Place(head2, 50, "Int  Exh");
  Place(head2, 62, "Seat Open");
  const std::string rule = Repeat(static_cast<char>(196), 69);
  const std::string total =
      std::to_string(rows.size()) + (rows.size() == 1 ? " camshaft" : " camshafts");
  const std::string title = "Haldravek Gear Camshaft List";

  hv::Channel channel = hv::kScreen;
  std::string printer_error;
  if (print && device_ == "lpt1:") {
    channel = con_.OpenDevice(device_);
    if (channel.id < 0) printer_error = con_.last_device_error();
  }
  if (channel.id > 0) {
    // The heading stands on every printed page.
    con_.NewList(channel, {title + "   " + con_.DateText(), "", head1, head2, rule});
    for (const std::string& row : rows) con_.PrintText(channel, row, kLineEnd);
    con_.PrintText(channel, "", kLineEnd);
    con_.PrintText(channel, total, kLineEnd);
    ClosePrinter(channel);
    return;
  }
  constexpr int kRowsPerPage = 17;
  const int pages = std::max(1, static_cast<int>((rows.size() + kRowsPerPage - 1) / kRowsPerPage));
  for (int page = 1; page <= pages; ++page) {
    con_.ClearScreen();
    con_.MoveCursor(1, 27);
    con_.PrintText(title);
    con_.MoveCursor(1, 69);
    con_.PrintFormatted("Page ###", {static_cast<double>(page)});
    con_.MoveCursor(3, 1);
    con_.PrintText(head1, kLineEnd);
    con_.PrintText(head2, kLineEnd);
    con_.PrintText(rule, kLineEnd);
    const std::size_t first = static_cast<std::size_t>((page - 1) * kRowsPerPage);
    for (std::size_t r = first; r < rows.size() && r < first + kRowsPerPage; ++r) {
      con_.PrintText(rows[r], kLineEnd);
    }
    if (page == pages) {
      con_.MoveCursor(23, 1);
      con_.PrintText(total, kNoLineEnd);
    }
    if (!printer_error.empty()) {
      con_.MoveCursor(24, 1);
      con_.PrintText("Printer not available (" + printer_error + "): the list is shown here.");
    }
    PressAnyKey();
  }
}

}  // namespace camreg
