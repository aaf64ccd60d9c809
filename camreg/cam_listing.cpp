// The list of camshafts in index order (main-menu choices 4 and 5): on the screen a page at a
// time, or on the printer. The entries are read as the pages need them, so the first page shows as
// soon as it is read whatever the size of the list, and a printed list streams to the printer.
#include <deque>
#include <vector>

#include "camreg_shared.h"

namespace camreg {

namespace status = hv::dbase::status;
using hv::kLineEnd;
using hv::kNoLineEnd;
using hv::dbase::Status;

namespace {

constexpr std::size_t kRowsPerPage = 17;
// Rows read at a time for the printer.
constexpr std::size_t kPrintBatch = 64;
const std::string kListTitle = "Haldravek Gear Camshaft List";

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

std::string ColumnHeading(bool second) {
  std::string head;
  if (!second) {
    Place(head, 1, "H.G.");
    Place(head, 11, "TTCo");
    Place(head, 21, "Eng.");
    Place(head, 28, ".050 Dur.");
    Place(head, 39, "SAE Dur.");
    Place(head, 50, "Lobe Ctr.");
    Place(head, 62, "Spr. Load");
  } else {
    Place(head, 1, "Part No.");
    Place(head, 11, "Part No.");
    Place(head, 21, "Fam.");
    Place(head, 28, "Int  Exh");
    Place(head, 40, "Int Exh");
    Place(head, 50, "Int  Exh");
    Place(head, 62, "Seat Open");
  }
  return head;
}

std::string Rule() { return Repeat(static_cast<char>(196), 69); }

std::string Total(std::size_t listed) {
  return std::to_string(listed) + (listed == 1 ? " camshaft" : " camshafts");
}

}  // namespace

// One row of the listing and the record it shows.
struct CamReg::ListRow {
  std::string text;
  std::uint32_t record = 0;
  bool readable = true;
};

// The entries of one index whose keys begin with one of `prefixes` (searched in turn; "" is every
// entry), with their records, in index order. ReadRows is the one place the listing reads its
// files.
class CamReg::ListReader {
 public:
  ListReader(hv::dbase::DbfAccess& db, int table, int index, std::vector<std::string> prefixes)
      : db_(db), table_(table), index_(index), prefixes_(std::move(prefixes)) {}

  // Appends up to `n` further rows (a record that is marked deleted is no row).
  void ReadRows(std::size_t n, std::deque<ListRow>& rows) {
    std::string key;
    std::uint32_t record_number = 0;
    for (std::size_t got = 0; got < n && NextEntry(key, record_number);) {
      std::string record;
      CamRecord values;
      const Status st = ReadCamRecord(db_, table_, record_number, record, values);
      ListRow row;
      row.record = record_number;
      if (st != status::kOk) {
        row.readable = false;
        row.text = Fit(key, 10) + "(record " + std::to_string(record_number) +
                   " cannot be read: " + StatusWords(st) + ")";
      } else if (record[0] == '*') {
        continue;
      } else {
        for (const ListColumn& column : kListColumns) {
          Place(row.text, column.column, Printable(values[column.field]));
        }
      }
      rows.push_back(std::move(row));
      ++got;
    }
  }
  bool done() const { return done_; }

 private:
  // The next entry of the index: a mode 0 search at the start of each prefix, then mode 1 (next
  // entry) while the keys begin with it.
  bool NextEntry(std::string& key, std::uint32_t& record_number) {
    while (!done_) {
      if (prefix_ == prefixes_.size()) {
        done_ = true;
        break;
      }
      const std::string& prefix = prefixes_[prefix_];
      key = prefix;
      const Status st = db_.FindKey(index_, key, positioned_ ? 1 : 0, record_number);
      if (st == status::kOk && key.compare(0, prefix.size(), prefix) == 0) {
        positioned_ = true;
        return true;
      }
      ++prefix_;
      positioned_ = false;
    }
    return false;
  }

  hv::dbase::DbfAccess& db_;
  int table_;
  int index_;
  std::vector<std::string> prefixes_;
  std::size_t prefix_ = 0;
  bool positioned_ = false;
  bool done_ = false;
};

void CamReg::CamshaftList(bool print) {
  CamFiles files(db_);
  OpenCamFiles(files);
  ListReader reader(db_, files.table, files.hg, {""});
  hv::Channel channel = hv::kScreen;
  std::string printer_error;
  if (print && device_ == "lpt1:") {
    channel = con_.OpenDevice(device_);
    if (channel.id < 0) printer_error = con_.last_device_error();
  }
  if (channel.id > 0) {
    PrintCamshaftList(reader, channel);
  } else {
    ShowCamshaftPages(reader, printer_error);
  }
  files.Close();
}

void CamReg::PrintCamshaftList(ListReader& reader, hv::Channel channel) {
  con_.PrintText(channel, kListTitle + "   " + con_.DateText(), kLineEnd);
  con_.PrintText(channel, "", kLineEnd);
  con_.PrintText(channel, ColumnHeading(false), kLineEnd);
  con_.PrintText(channel, ColumnHeading(true), kLineEnd);
  con_.PrintText(channel, Rule(), kLineEnd);
  std::size_t listed = 0;
  std::deque<ListRow> rows;
  while (!reader.done()) {
    rows.clear();
    reader.ReadRows(kPrintBatch, rows);
    for (const ListRow& row : rows) con_.PrintText(channel, row.text, kLineEnd);
    listed += rows.size();
  }
  con_.PrintText(channel, "", kLineEnd);
  con_.PrintText(channel, Total(listed), kLineEnd);
  con_.CloseDevice(channel);
}

void CamReg::ShowCamshaftPages(ListReader& reader, const std::string& printer_error) {
  // One row beyond the page is read ahead, so that the last page is known when it is shown.
  std::deque<ListRow> ahead;
  std::size_t listed = 0;
  for (int page = 1;; ++page) {
    if (ahead.size() <= kRowsPerPage) reader.ReadRows(kRowsPerPage + 1 - ahead.size(), ahead);
    const bool last = ahead.size() <= kRowsPerPage;
    const std::size_t shown = std::min(kRowsPerPage, ahead.size());
    std::vector<ListRow> rows(ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(shown));
    ahead.erase(ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(shown));
    listed += shown;
    con_.ClearScreen();
    con_.MoveCursor(1, 27);
    con_.PrintText(kListTitle);
    con_.MoveCursor(1, 69);
    con_.PrintFormatted("Page ###", {static_cast<double>(page)});
    con_.MoveCursor(3, 1);
    con_.PrintText(ColumnHeading(false), kLineEnd);
    con_.PrintText(ColumnHeading(true), kLineEnd);
    con_.PrintText(Rule(), kLineEnd);
    for (const ListRow& row : rows) con_.PrintText(row.text, kLineEnd);
    if (last) {
      con_.MoveCursor(23, 1);
      con_.PrintText(Total(listed), kNoLineEnd);
    }
    if (!printer_error.empty()) {
      con_.MoveCursor(24, 1);
      con_.PrintText("Printer not available (" + printer_error + "): the list is shown here.");
    }
    PressAnyKey();
    if (last) break;
  }
}

}  // namespace camreg
