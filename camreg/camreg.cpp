#include "camreg.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "cam_files.h"
#include "console/keys.h"

namespace camreg {
namespace {

namespace status = hv::dbase::status;
using hv::kLineEnd;
using hv::kNoLineEnd;
using hv::dbase::Status;

constexpr hv::InputOptions kKeepRow{false, true};
const std::string kBar(1, static_cast<char>(179));
const std::string kHeading = "Haldravek Gear Recommended Parts List";

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), c);
}

std::string Line(unsigned char left, unsigned char right) {
  std::string half = std::string(1, static_cast<char>(left)) + Repeat(static_cast<char>(196), 38) +
                     std::string(1, static_cast<char>(right));
  return half + half;
}

// Puts `text` into `line` from column `col` (from 1).
void Place(std::string& line, int col, std::string_view text) {
  std::size_t at = static_cast<std::size_t>(col - 1);
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

}  // namespace

// CAM.DBF with its two indexes, closed on every way out of a choice.
struct CamReg::CamFiles {
  explicit CamFiles(hv::dbase::DbfAccess& db) : db(db) {}
  ~CamFiles() { Close(); }
  void Close() {
    if (table >= 0) db.CloseTable(table);
    if (hg >= 0) db.CloseIndex(hg);
    if (family >= 0) db.CloseIndex(family);
    table = hg = family = -1;
  }
  hv::dbase::DbfAccess& db;
  int table = -1;
  int hg = -1;
  int family = -1;
};

// CAM.DBT and the channels of one list choice; the memo is closed on every way out.
class CamReg::MemoSession {
 public:
  MemoSession(CamReg& reg) : reg_(reg), handle_(reg.OpenMemo()) {}
  ~MemoSession() {
    if (handle_ >= 0) reg_.db_.CloseMemo(handle_);
  }
  int handle() const { return handle_; }
  // The close of a list choice: memo, channels, screen.
  void Close() {
    if (handle_ >= 0) reg_.db_.CloseMemo(handle_);
    handle_ = -1;
    reg_.con_.CloseDevice();
    reg_.con_.ClearScreen();
  }

 private:
  CamReg& reg_;
  int handle_;
};

CamReg::CamReg(hv::Runtime& rt) : rt_(rt), con_(rt.console) {}

void CamReg::Run() {
  StartUp();
  MainMenu();
}

// ------------------------------------------------------------------------- shared routines

void CamReg::PressAnyKey() {
  con_.MoveCursor(25, 25);
  con_.PrintText("Press any key to continue.", kNoLineEnd);
  con_.WaitKey();
  con_.MoveCursor(25, 25);
  con_.PrintBlanks(28);
}

std::string CamReg::AnswerAt(int column) {
  con_.MoveCursor(con_.CursorPosition().row, column);
  std::string answer;
  con_.PromptInput("", answer);
  return YesNoAnswer(answer);
}

void CamReg::EndWithFileMessage(std::string_view name, Status st, std::string_view detail) {
  con_.SetTextWindow();
  con_.ClearScreen();
  con_.MoveCursor(10, 5);
  std::string what = detail.empty() ? std::string(hv::dbase::StatusText(st)) : std::string(detail);
  con_.PrintText("CAMREG cannot work with " + std::string(name) + ": " + what + ".", kLineEnd);
  con_.MoveCursor(12, 5);
  con_.PrintText("The camshaft list is kept in CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX in the",
                 kLineEnd);
  con_.MoveCursor(13, 5);
  con_.PrintText("current folder. To start an empty list here, run:  camreg --init", kLineEnd);
  PressAnyKey();
  con_.CloseDevice();
  throw hv::ProgramTransfer{"", rt_.block, 1,
                            "cannot work with " + std::string(name) + ": " + what +
                                " (to start an empty list in this folder: camreg --init)"};
}

// ------------------------------------------------------------------------- start-up, menu

void CamReg::StartUp() {
  hv::CursorPos at = con_.CursorPosition();
  con_.MoveCursor(at.row, at.col, 1, 0, 13);
  con_.ClearScreen();
  con_.PrintText("", kLineEnd);
  con_.PrintText("", kLineEnd);
  con_.PrintBlanks(36);
  con_.PrintText("CAMREG", kLineEnd);
  con_.PrintText("", kLineEnd);
  con_.PrintText("            Change Master Camshaft List or a Recommended Parts List,", kLineEnd);
  con_.PrintText("                      Database Files CAM.DBF or CAM.DBT,", kLineEnd);
  con_.PrintText("                     With Index Files FAM.NDX and HG.NDX", kLineEnd);
  con_.PrintText("", kLineEnd);
  con_.PrintText("                              Version 11/14/91", kLineEnd);
  con_.MoveCursor(19, 19);
  con_.PrintText("Is printer available for output? (Y/N) : Y", kLineEnd);
  con_.PrintText("", kLineEnd);
  con_.TabTo(19);
  con_.PrintText("(If not, all output will go to the screen)", kNoLineEnd);
  con_.MoveCursor(19, 60);
  std::string answer;
  con_.PromptInput("", answer);
  device_ = YesNoAnswer(answer) == "N" ? "scrn:" : "lpt1:";
}

void CamReg::MainMenu() {
  static const char* const kEntries[] = {
      "Enter 1 to Add a camshaft to the list",
      "      2    View and/or change data for a camshaft",
      "      3    Delete a camshaft from the list",
      "      4    View the list of camshafts",
      "      5    Print the list of camshafts",
      "      6    View, add, or change a list of recommended parts",
      "      7    Quit",
  };
  while (true) {
    con_.SetTextWindow();
    con_.ClearScreen();
    for (int i = 0; i < 4; ++i) con_.PrintText("", kLineEnd);
    for (const char* entry : kEntries) {
      con_.TabTo(20);
      con_.PrintText(entry, kLineEnd);
      con_.PrintText("", kLineEnd);
    }
    con_.MoveCursor(19, 1);
    con_.TabTo(20);
    std::int16_t choice = 0;
    con_.PromptInput("      ", choice);
    con_.ClearScreen();
    switch (choice) {
      case 1:
        AddOrChange(true);
        break;
      case 2:
        AddOrChange(false);
        break;
      case 3:
        Delete();
        break;
      case 4:
        CamshaftList(false);
        break;
      case 5:
        CamshaftList(true);
        break;
      case 6:
        PartsMenu();
        break;
      case 7:
        con_.CloseDevice();
        rt_.launcher.EndProgram();
        break;
      default:
        con_.Beep();
        break;
    }
  }
}

// ------------------------------------------------------------------------- camshaft records

void CamReg::OpenCamFiles(CamFiles& files) {
  Status st = db_.OpenTable(kTableName, 0, files.table);
  if (st != status::kOk) {
    files.table = -1;
    files.Close();
    EndWithFileMessage(kTableName, st);
  }
  int length = 0;
  if (db_.RecordLength(files.table, length) != status::kOk || length != kRecordLength) {
    files.Close();
    EndWithFileMessage(kTableName, st,
                       "its records are " + std::to_string(length) + " bytes long, not " +
                           std::to_string(kRecordLength) + " as a camshaft list's");
  }
  struct {
    const char* name;
    int* handle;
    int key_length;
  } const indexes[] = {{kHgIndexName, &files.hg, kPartNumberWidth},
                       {kFamilyIndexName, &files.family, kFamilyWidth}};
  for (const auto& index : indexes) {
    st = db_.OpenIndex(index.name, 0, *index.handle);
    if (st != status::kOk) {
      *index.handle = -1;
      files.Close();
      EndWithFileMessage(index.name, st);
    }
    int key_length = 0;
    if (db_.KeyLength(*index.handle, key_length) != status::kOk || key_length != index.key_length) {
      files.Close();
      EndWithFileMessage(index.name, st,
                         "its keys are " + std::to_string(key_length) + " characters long, not " +
                             std::to_string(index.key_length));
    }
  }
}

std::string CamReg::AskPartNumber(std::string_view prompt) {
  // An empty part number has no HG.NDX key: it is asked again in place.
  hv::CursorPos at = con_.CursorPosition();
  std::string answer;
  while (true) {
    con_.PromptInput(prompt, answer, kKeepRow);
    if (!answer.empty()) break;
    con_.MoveCursor(at.row, at.col);
  }
  con_.PrintText("", kLineEnd);
  return NormalizePartNumber(answer);
}

std::string CamReg::ReadInForm(int box_column, std::string_view box, std::size_t width) {
  // The form line: a box under the question's pattern, the answer typed inside it.
  con_.TabTo(box_column);
  con_.PrintText(box, kNoLineEnd);
  con_.MoveCursor(con_.CursorPosition().row, box_column + 1);
  std::string value;
  con_.ReadLine("", value);
  return Fit(value, width);
}

int CamReg::AskListNumber(std::string_view prompt) {
  // A list number that CAM.DBT does not hold would leave the record pointing at nothing: it is
  // refused with a beep and asked again in place. 0 (or less) is no list.
  const hv::CursorPos at = con_.CursorPosition();
  while (true) {
    std::int16_t number = 0;
    con_.PromptInput(prompt, number, kKeepRow);
    if (number <= 0 || ListExists(number)) {
      con_.PrintText("", kLineEnd);
      return number;
    }
    con_.Beep();
    con_.MoveCursor(at.row, at.col);
    con_.PrintBlanks(hv::kCols - at.col);
    con_.MoveCursor(at.row, at.col);
  }
}

bool CamReg::ListExists(int number) {
  const int handle = OpenMemo();
  std::string text;
  const Status st = db_.ReadMemo(handle, std::to_string(number), text);
  db_.CloseMemo(handle);
  return st == status::kOk;
}

void CamReg::AskItem(int item) {
  auto integer = [this](std::string_view prompt) {
    std::int16_t value = 0;
    con_.PromptInput(prompt, value);
    return static_cast<int>(value);
  };
  auto text = [this](std::string_view prompt) {
    std::string value;
    con_.PromptInput(prompt, value);
    return value;
  };
  auto line = [this] {
    std::string value;
    con_.ReadLine("", value);
    return value;
  };
  std::string& value = values_[static_cast<std::size_t>(item)];
  const std::size_t width = static_cast<std::size_t>(kFieldWidth[static_cast<std::size_t>(item)]);
  switch (item) {
    case 1:
      value = AskPartNumber("Haldravek Gear Part No.: ");
      break;
    case 2:
      value = Fit(text("Torv. Tool Co. Part No.: "), width);
      break;
    case 3:
      con_.PrintText("Lift values and advert. durations, in the form", kLineEnd);
      con_.PrintText("   |.xxx .xxx .xxx .xxx xxx xxx|  : ", kLineEnd);
      value = ReadInForm(4, "|                           |", width);
      break;
    case 4:
      value = NumberField(integer(".050 intake cam duration: "), width);
      break;
    case 5:
      value = NumberField(integer(".050 exhaust cam duration: "), width);
      break;
    case 6:
      con_.PrintText("SAE durations, in the form | xxx xxx| : ", kLineEnd);
      value = ReadInForm(28, "|        |", width);
      break;
    case 7: {
      con_.PrintText("Is the lifter type Hydraulic or Mechanical?", kNoLineEnd);
      con_.PrintText(" (H/M) : H", kNoLineEnd);
      std::string type = AnswerAt(53);
      if (type.empty() || type == "H") {
        value = " HYD.     ";
      } else {
        con_.PrintText("Lash, in the form | .xxx .xxx|: ", kLineEnd);
        value = ReadInForm(19, "|          |", width);
      }
      break;
    }
    case 8:
      value = NumberField(integer("Intake lobe centerline degrees: "), width);
      break;
    case 9:
      value = NumberField(integer("Exhaust lobe centerline degrees: "), width);
      break;
    case 10: {
      int family = integer("Engine family no. of part to be added: ");
      con_.PrintText("Is the lifter cam follower Flat or a Roller?", kNoLineEnd);
      con_.PrintText(" (F/R) : F", kNoLineEnd);
      value = FamilyField(AnswerAt(54) == "R", family);
      break;
    }
    case 11:
      value = NumberField(integer("Valve spring load, valve on seat, lbs.: "), width);
      break;
    case 12:
      value = NumberField(integer("Valve spring load, valve wide open,lbs.: "), width);
      break;
    case 13:
      con_.PrintText("Parts List No. for Hald. Gear recommended", kNoLineEnd);
      value = ListNumberField(AskListNumber(" parts: "));
      break;
    case 14:
      con_.PrintText("Parts List No. for Other recommended parts: ", kNoLineEnd);
      value = ListNumberField(AskListNumber(""));
      break;
    default: {
      static const char* const kPrompts[] = {
          "Cam characteristic: IDLE QUALITY:", "Cam characteristic: POWER:",
          "Cam characteristic: TORQUE:",       "Cam characteristic: FUEL ECONOMY:",
          "Cam characteristic: TOWING:",       "Cam characteristic: COMMENTS:"};
      con_.PrintText(kPrompts[item - 15], kLineEnd);
      con_.TabTo(16);
      value = Fit(line(), width);
      break;
    }
  }
}

void CamReg::ShowRecord() {
  con_.SetTextWindow();
  con_.ClearScreen();
  auto item = [this](int i) {
    con_.PrintFormatted("##. ", {static_cast<double>(i)});
    con_.PrintText(std::string(kFieldLabel[static_cast<std::size_t>(i)]) + ": " +
                   Printable(values_[static_cast<std::size_t>(i)]));
  };
  for (int i = 1; i <= 11; i += 2) {
    item(i);
    con_.TabTo(46);
    item(i + 1);
    con_.PrintText("", kLineEnd);
  }
  auto last4 = [](const std::string& v) {
    return Printable(v.substr(v.size() > 4 ? v.size() - 4 : 0));
  };
  con_.PrintText("13. " + std::string(kFieldLabel[13]) + ":" + last4(values_[13]));
  con_.TabTo(46);
  con_.PrintText("14. " + std::string(kFieldLabel[14]) + ":" + last4(values_[14]), kLineEnd);
  for (int i = 15; i <= kFieldCount; ++i) {
    item(i);
    con_.PrintText("", kLineEnd);
  }
}

bool CamReg::WriteCamshaft(CamFiles& files, bool add, std::uint32_t record_number,
                           std::string record, const std::string& old_hg,
                           const std::string& old_family) {
  if (add) record.assign(kRecordLength, ' ');
  Status st = status::kOk;
  for (int i = 1; i <= kFieldCount && st == status::kOk; ++i) {
    st = db_.PutField(files.table, i, values_[static_cast<std::size_t>(i)], record);
  }
  if (st == status::kOk) st = db_.WriteRecord(files.table, record_number, record);
  if (st != status::kOk) {
    // Nothing reached CAM.DBF, so no index entry is made for it.
    con_.PrintText("Not written to CAM.DBF: " + std::string(hv::dbase::StatusText(st)) + ".",
                   kLineEnd);
    con_.PrintText("No index entry was changed.", kLineEnd);
    return false;
  }
  std::string problems;
  auto note = [&](const char* what, Status s) {
    if (s != status::kOk)
      problems += std::string(what) + ": " + std::string(hv::dbase::StatusText(s)) + ". ";
  };
  const std::string& hg = values_[1];
  const std::string& family = values_[10];
  if (add) {
    note("HG.NDX", db_.AddKey(files.hg, hg, record_number));
    note("FAM.NDX", db_.AddKey(files.family, family, record_number));
  } else {
    if (hg != old_hg) {
      note("HG.NDX", db_.DeleteKey(files.hg, old_hg, record_number));
      note("HG.NDX", db_.AddKey(files.hg, hg, record_number));
    }
    if (family != old_family) {
      note("FAM.NDX", db_.DeleteKey(files.family, old_family, record_number));
      note("FAM.NDX", db_.AddKey(files.family, family, record_number));
    }
  }
  if (!problems.empty()) {
    con_.PrintText("Index not updated: " + problems, kLineEnd);
  }
  return true;
}

void CamReg::AddOrChange(bool add) {
  CamFiles files(db_);
  OpenCamFiles(files);
  while (true) {
    con_.SetTextWindow();
    con_.ClearScreen();
    std::string record;
    std::uint32_t record_number = 0;
    std::string old_hg, old_family;
    ItemList items;
    bool changed = add;
    bool found = add;
    if (add) {
      items.count = kFieldCount;
      for (int i = 1; i <= kFieldCount; ++i)
        items.entry[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    } else {
      items.count = 1;
      items.entry[1] = 1;
    }
    bool missing = false;
    while (true) {
      con_.ClearScreen(hv::Console::ClearWhat::kWindow);
      for (int k = 1; k <= items.count; ++k) {
        int item = items.entry[static_cast<std::size_t>(k)];
        if (item < 1 || item > kFieldCount) continue;
        AskItem(item);
        if (!add && item == 1 && !changed) {
          std::string key = values_[1];
          Status st = db_.FindKey(files.hg, key, 0, record_number);
          if (st == status::kOk && key == values_[1]) {
            st = db_.ReadRecord(files.table, record_number, record);
          } else if (st == status::kOk) {
            st = status::kKeyNotFound;
          }
          for (int i = 1; i <= kFieldCount && st == status::kOk; ++i) {
            st = db_.GetField(files.table, i, record, values_[static_cast<std::size_t>(i)]);
          }
          if (st != status::kOk) {
            con_.PrintText("", kLineEnd);
            if (st == status::kKeyNotFound || st == status::kNoMoreKeys) {
              con_.PrintText(
                  "Cam Part # " + TrimRight(values_[1]) + " not found in index file" + " HG.NDX .",
                  kLineEnd);
            } else {
              con_.PrintText("Cam Part # " + TrimRight(values_[1]) +
                                 " cannot be read from CAM.DBF: " +
                                 std::string(hv::dbase::StatusText(st)) + ".",
                             kLineEnd);
            }
            missing = true;
            break;
          }
          found = true;
          old_hg = values_[1];
          old_family = values_[10];
          break;
        }
      }
      if (missing) break;
      ShowRecord();
      con_.SetTextWindow(std::min(con_.CursorPosition().row + 1, 24), 24);
      std::string answer;
      con_.ReadLine("List numbers of items to be changed: ", answer);
      if (ParseItemList(answer, items) == 0) break;
      changed = true;
    }
    if (!missing && changed && found) {
      con_.PrintText("", kLineEnd);
      con_.PrintText("Send new data to file?  (Y/N): Y", kNoLineEnd);
      if (AnswerAt(32) == "N") break;
      WriteCamshaft(files, add, record_number, record, old_hg, old_family);
    }
    if (add) {
      con_.PrintText("Add another camshaft?  (Y/N): Y", kNoLineEnd);
      if (AnswerAt(31) == "N") break;
    } else {
      con_.PrintText("View/change data for another camshaft?  (Y/N): Y", kNoLineEnd);
      if (AnswerAt(48) == "N") break;
    }
  }
  files.Close();
  con_.SetTextWindow();
}

void CamReg::Delete() {
  std::string key = AskPartNumber("Haldravek Gear Part No. of camshaft to be deleted: ");
  CamFiles files(db_);
  OpenCamFiles(files);
  std::string found = key;
  std::uint32_t record_number = 0;
  Status st = db_.FindKey(files.hg, found, 0, record_number);
  con_.PrintText("", kLineEnd);
  if (st != status::kOk || found != key) {
    con_.PrintText(
        "Cam Part # " + TrimRight(key) + " not found in index file" + " HG.NDX .  Can't delete.",
        kLineEnd);
    PressAnyKey();
    files.Close();
    return;
  }
  while (true) {
    std::string record, family;
    st = db_.ReadRecord(files.table, record_number, record);
    if (st == status::kOk) st = db_.GetField(files.table, 10, record, family);
    if (st != status::kOk) {
      con_.PrintText("Record " + std::to_string(record_number) + " of CAM.DBF cannot be read: " +
                         std::string(hv::dbase::StatusText(st)) + ".",
                     kLineEnd);
      PressAnyKey();
      break;
    }
    con_.PrintText(
        "Delete " + TrimRight(key) + ", engine family " + Printable(family) + "?  (Y/N): Y",
        kNoLineEnd);
    if (AnswerAt(con_.CursorPosition().col - 1) == "N") {
      std::string next = found;
      st = db_.FindKey(files.hg, next, 1, record_number);
      if (st == status::kOk && next == key) {
        found = next;
        continue;
      }
      break;
    }
    record[0] = '*';
    st = db_.WriteRecord(files.table, record_number, record);
    if (st != status::kOk) {
      // The record stays live, so its index entries stay too.
      con_.PrintText(
          "Not deleted: CAM.DBF cannot be written: " + std::string(hv::dbase::StatusText(st)) + ".",
          kLineEnd);
      PressAnyKey();
      break;
    }
    st = db_.DeleteKey(files.hg, found, record_number);
    if (st != status::kOk) {
      con_.PrintNumber(st, kLineEnd);
      PressAnyKey();
    }
    st = db_.DeleteKey(files.family, family, record_number);
    if (st != status::kOk) {
      con_.PrintText("FAM.NDX: " + std::string(hv::dbase::StatusText(st)) + ".", kLineEnd);
      PressAnyKey();
    }
    break;
  }
  files.Close();
}

// The list of camshafts in part-number order: on the screen a page at a time, or on the printer.
void CamReg::CamshaftList(bool print) {
  CamFiles files(db_);
  OpenCamFiles(files);
  std::vector<std::string> rows;
  std::string key;
  std::uint32_t record_number = 0;
  Status st = db_.FindKey(files.hg, key, 0, record_number);
  while (st == status::kOk) {
    std::string record;
    std::array<std::string, kFieldCount + 1> v;
    Status rs = db_.ReadRecord(files.table, record_number, record);
    for (int i = 1; i <= kFieldCount && rs == status::kOk; ++i) {
      rs = db_.GetField(files.table, i, record, v[static_cast<std::size_t>(i)]);
    }
    if (rs != status::kOk) {
      rows.push_back(Fit(key, 10) + "(record " + std::to_string(record_number) +
                     " cannot be read: " + std::string(hv::dbase::StatusText(rs)) + ")");
    } else if (record[0] != '*') {
      std::string row;
      const int columns[] = {1, 11, 21, 28, 33, 39, 50, 55, 62, 67};
      const int fields[] = {1, 2, 10, 4, 5, 6, 8, 9, 11, 12};
      for (int i = 0; i < 10; ++i)
        Place(row, columns[i], Printable(v[static_cast<std::size_t>(fields[i])]));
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
    con_.PrintText(channel, title + "   " + con_.DateText(), kLineEnd);
    con_.PrintText(channel, "", kLineEnd);
    con_.PrintText(channel, head1, kLineEnd);
    con_.PrintText(channel, head2, kLineEnd);
    con_.PrintText(channel, rule, kLineEnd);
    for (const std::string& row : rows) con_.PrintText(channel, row, kLineEnd);
    con_.PrintText(channel, "", kLineEnd);
    con_.PrintText(channel, total, kLineEnd);
    con_.CloseDevice(channel);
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

// ------------------------------------------------------------------------- parts-list submenu

void CamReg::PartsMenu() {
  static const char* const kEntries[] = {
      "Enter 1 to Add an entirely new list of HG Recom. Parts, and print it",
      "      2    Change an existing list of HG Recom. Parts, and print new list",
      "      3    View an existing list of HG Recom. Parts",
      "      4    Add an entirely new list of Other Recom. Parts, and print it",
      "      5    Change an existing list of Other Recom. Parts, and print new list",
      "      6    View an existing list of Other Recom. Parts",
      "      7    Go back to main Menu",
  };
  while (true) {
    con_.SetTextWindow();
    for (int i = 0; i < 4; ++i) con_.PrintText("", kLineEnd);
    for (const char* entry : kEntries) {
      con_.PrintText(entry, kLineEnd);
      con_.PrintText("", kLineEnd);
    }
    con_.MoveCursor(19, 1);
    std::int16_t choice = 0;
    con_.PromptInput("      ", choice);
    con_.ClearScreen();
    if (choice >= 1 && choice <= 3) {
      HgList(choice);
    } else if (choice >= 4 && choice <= 6) {
      OtherList(choice);
    } else if (choice == 7) {
      return;
    } else {
      con_.CloseDevice();
      con_.ClearScreen();
    }
  }
}

int CamReg::OpenMemo() {
  int handle = -1;
  Status st = db_.OpenMemo(kMemoName, 0, handle);
  if (st != status::kOk) EndWithFileMessage(kMemoName, st);
  return handle;
}

void CamReg::ListMissingNote(const std::string& number) {
  if (Trim(number).empty()) {
    con_.PrintText("No list number was given: the list is empty.", kLineEnd);
  } else {
    con_.PrintText("CAM.DBT holds no list No. " + Printable(Trim(number)) + ": the list is empty.",
                   kLineEnd);
  }
}

void CamReg::HgList(int choice) {
  MemoSession memo(*this);
  const hv::Channel screen = con_.OpenDevice("scrn:");
  std::string number, text;
  bool missing = false;
  if (choice == 1) {
    text = NewHgList();
  } else {
    con_.PromptInput("Number of the HG Recom. Parts List: ", number);
    std::string read;
    if (db_.ReadMemo(memo.handle(), number, read) == status::kOk) {
      text = read;
    } else {
      missing = true;
    }
  }
  ShowPartsList(text, screen, number);
  if (missing) ListMissingNote(number);
  if (choice == 3) {
    PressAnyKey();
    memo.Close();
    return;
  }
  // The Choose loop.
  while (true) {
    if (con_.CursorPosition().row < 23) con_.MoveCursor(23, 1);
    con_.PrintText("Choose: 1  Change, delete, or add (to end ");
    con_.PrintText("of list) a Part. ");
    con_.PrintText("    2  Change a Note.");
    con_.PrintText("        3  Parts and Notes OK, print list,");
    con_.PrintText(" save in CAM.DBT.");
    con_.PrintText("    4  Cancel.", kLineEnd);
    con_.TabTo(32);
    std::int16_t option = 0;
    con_.PromptInput("Option: ", option, kKeepRow);
    if (option == 1 || option == 2) {
      EditHgList(option, number, text);
      ShowPartsList(text, screen, number);
    } else if (option == 3) {
      if (!SaveList(memo.handle(), text, number)) break;
      hv::Channel device = con_.OpenDevice(device_);
      ShowPartsList(text, device, number);
      if (device_ == "scrn:" || device.id < 0) {
        if (device.id < 0) {
          con_.PrintText("Saved as list No. " + Trim(number) + "; printer not available (" +
                         con_.last_device_error() + ").");
        }
        PressAnyKey();
      }
      con_.CloseDevice(device);
      break;
    } else if (option == 4) {
      break;
    } else {
      ShowPartsList(text, screen, number);
    }
  }
  memo.Close();
}

std::string CamReg::NewHgList() {
  con_.PrintText("Title of new HG Parts List (This can be a description ");
  con_.PrintText("of the group of cams", kLineEnd);
  con_.PrintText("   to which this parts ");
  con_.PrintText("list applies.) : ", kLineEnd);
  std::string answer;
  con_.ReadLine("     ", answer);
  std::string text = Fit(TrimLeft(answer), kTitleWidth);

  con_.PrintText("", kLineEnd);
  con_.PrintText(kBar);
  con_.TabTo(24);
  con_.PrintText(kBar);
  con_.TabTo(40);
  con_.PrintText(kBar);
  con_.TabTo(43);
  con_.PrintText("Type within column lines.", kLineEnd);
  con_.PrintText(kBar + " Description");
  con_.TabTo(24);
  con_.PrintText(kBar + "Part #");
  con_.TabTo(35);
  con_.PrintText("NOTE");
  con_.TabTo(40);
  con_.PrintText(kBar);
  con_.TabTo(43);
  con_.PrintText("Use RETURN after each name or part #.", kLineEnd);
  con_.PrintText(kBar);
  con_.TabTo(24);
  con_.PrintText(kBar);
  con_.TabTo(40);
  con_.PrintText(kBar);
  con_.TabTo(43);
  con_.PrintText("End list with an extra RETURN.", kLineEnd);

  for (int parts = 0;; ++parts) {
    con_.PrintText(kBar + " ");
    std::string description;
    con_.ReadLine("", description, kKeepRow);
    if (TrimLeft(description).empty()) break;
    if (parts == kMaxParts) {
      // The working form holds no more parts.
      con_.Beep();
      con_.PrintText("", kLineEnd);
      break;
    }
    const int row = con_.CursorPosition().row;
    if (description.size() > kDescriptionWidth) {
      con_.Beep();
      description.resize(kDescriptionWidth);
      con_.MoveCursor(row, 24);
      con_.PrintBlanks(16);
      con_.MoveCursor(row, 24);
    } else {
      description = Fit(description, kDescriptionWidth);
    }
    con_.TabTo(24);
    con_.PrintText(kBar);
    std::string part;
    con_.ReadLine("", part, kKeepRow);
    if (part.size() > kPartWidth) {
      con_.Beep();
      part.resize(kPartWidth);
      con_.MoveCursor(row, 40);
      con_.PrintText("   ", kLineEnd);
      con_.MoveCursor(row, 40);
    } else {
      part = Fit(part, kPartWidth);
    }
    con_.TabTo(40);
    con_.PrintText(kBar, kLineEnd);
    text += description + part;
  }

  con_.PrintText("", kLineEnd);
  con_.PrintText("Standard Notes: ", kLineEnd);
  for (std::string_view note : kStandardNotes) {
    con_.PrintText("  " + std::string(note), kLineEnd);
    text += Fit(note, kNoteWidth);
  }
  con_.PrintText("Add any additional notes:", kLineEnd);
  int notes = static_cast<int>(kStandardNotes.size());
  for (int run = 0; run < 9; ++run) {
    std::string note;
    con_.ReadLine("  ", note);
    if (note.empty()) break;
    bool full = false;
    while (!note.empty()) {
      if (notes == kMaxNotes) {
        con_.Beep();
        full = true;
        break;
      }
      text += Fit(note, kNoteWidth);
      ++notes;
      con_.ReadLine("  ", note);
    }
    if (full) break;
  }
  return text;
}

void CamReg::PartsHeading(hv::Channel channel, const std::string& number) {
  std::string b = TrimLeft(number);
  if (b.empty()) {
    con_.PrintBlanks(channel, 21);
    con_.PrintText(channel, kHeading);
  } else {
    con_.PrintBlanks(channel, 19 - static_cast<int>(b.size()) / 2);
    con_.PrintText(channel, kHeading + " No. " + Printable(b));
  }
  con_.PrintText(channel, "", kLineEnd);
}

void CamReg::ShowPartsList(const std::string& text, hv::Channel ch, const std::string& number) {
  con_.ClearScreen();
  PartsHeading(ch, number);
  form_ = ReadHgList(text);
  const std::string title = Printable(form_.title);
  con_.PrintBlanks(ch, (80 - static_cast<int>(title.size())) / 2 - 2);
  con_.PrintText(ch, "For " + title, kLineEnd);
  con_.PrintText(ch, Line(218, 191), kLineEnd);
  con_.PrintText(ch, kBar + " Description");
  con_.TabTo(ch, 25);
  con_.PrintText(ch, "Part #    NOTE " + kBar + kBar + " Description");
  con_.TabTo(ch, 65);
  con_.PrintText(ch, "Part #    NOTE " + kBar, kLineEnd);
  con_.PrintText(ch, Line(195, 180), kLineEnd);
  const int y = form_.y;
  const int h = ((y + 1) / 4) * 2;
  auto cell = [this](int j) {
    return kBar + " " + Printable(form_.p[static_cast<std::size_t>(j)]) + " " +
           Printable(form_.p[static_cast<std::size_t>(j + 1)]) + kBar;
  };
  for (int j = 2; j <= h; j += 2) {
    con_.PrintText(ch, cell(j));
    if (y / 2 >= j && h + j + 1 <= kLastPartEntry) {
      con_.PrintText(ch, cell(h + j), kLineEnd);
    } else {
      con_.PrintText(ch, kBar);
      con_.TabTo(ch, 80);
      con_.PrintText(ch, kBar, kLineEnd);
    }
  }
  con_.PrintText(ch, Line(192, 217), kLineEnd);
  for (int k = 1; k <= form_.x; ++k) {
    con_.PrintText(ch, "  " + Printable(form_.n[static_cast<std::size_t>(k)]), kLineEnd);
  }
  if (form_.truncated) {
    // More parts or notes than the working form holds: only those it holds are shown and edited.
    con_.Beep();
  }
}

void CamReg::EditHgList(int kind, const std::string& number, std::string& text) {
  HgListForm& f = form_;
  con_.ClearScreen();
  con_.SetTextWindow(1, 23);
  PartsHeading(hv::kScreen, number);
  if (kind == 1) {
    con_.PrintText(" 1. ");
  } else {
    con_.PrintBlanks((80 - static_cast<int>(f.title.size())) / 2 - 2);
    con_.PrintText("For ");
  }
  con_.PrintText(Printable(f.title));
  for (int i = 2; i <= f.y; i += 2) {
    con_.PrintText("", kLineEnd);
    if (kind == 1) con_.PrintFormatted("##. ", {static_cast<double>(i)});
    con_.PrintText("Description: " + Printable(f.p[static_cast<std::size_t>(i)]) + "| ");
    if (kind == 1) con_.PrintFormatted("##. ", {static_cast<double>(i + 1)});
    con_.PrintText("Part # : " + Printable(f.p[static_cast<std::size_t>(i + 1)]) + "|");
  }
  if (kind == 1) {
    con_.PrintText("", kLineEnd);
    con_.PrintFormatted("##. Add more parts: ", {static_cast<double>(f.y + 1)});
  }
  for (int k = 1; k <= f.x; ++k) {
    con_.PrintText("", kLineEnd);
    if (kind == 2) con_.PrintFormatted("##.", {static_cast<double>(k)});
    con_.PrintText("  " + Printable(f.n[static_cast<std::size_t>(k)]));
  }
  if (kind == 2) {
    con_.PrintText("", kLineEnd);
    con_.PrintFormatted("##.  Add more notes: ", {static_cast<double>(f.x + 1)});
  }
  con_.SetTextWindow(24, 24);
  std::string answer;
  con_.ReadLine("List numbers of items to be changed: ", answer, kKeepRow);
  ItemList items;
  ParseItemList(answer, items);
  if (items.count > 0) {
    con_.MoveCursor(25, 1);
    con_.PrintText("To delete an item, enter a blank.  To keep ");
    con_.PrintText("an item as is, merely RETURN.");
    con_.ClearScreen(hv::Console::ClearWhat::kWindow);
  }
  std::deque<int> todo;
  for (int k = 1; k <= items.count; ++k) todo.push_back(items.entry[static_cast<std::size_t>(k)]);
  while (!todo.empty()) {
    const int m = todo.front();
    todo.pop_front();
    const std::size_t mi = static_cast<std::size_t>(m);
    if (kind == 1 && m >= 1 && m <= f.y + 1) {
      if (m == 1) {
        con_.TabTo(1);
        con_.PrintText(" 1. Title:");
        con_.TabTo(6);
        con_.ReadLine("", answer, kKeepRow);
        if (!answer.empty()) f.title = answer;
      } else if (m % 2 == 1) {
        con_.TabTo(69);
        con_.PrintText("|");
        con_.MoveCursor(24, 39);
        con_.PrintFormatted("| ##", {static_cast<double>(m)});
        con_.ReadLine(". Part # : ", answer, kKeepRow);
        if (!answer.empty()) f.p[mi] = Fit(answer, kPartWidth);
      } else {
        const bool adding = m == f.y + 1;
        if (adding && f.y + 2 > kLastPartEntry - 1) {
          con_.Beep();  // the working form holds no more parts
          continue;
        }
        con_.TabTo(1);
        con_.TabTo(39);
        con_.PrintText("|");
        con_.MoveCursor(24, 1);
        con_.PrintFormatted("##. Description: ", {static_cast<double>(m)});
        con_.ReadLine("", answer, kKeepRow);
        if (!answer.empty()) f.p[mi] = Fit(answer, kDescriptionWidth);
        if (adding && !IsBlank(answer)) {
          f.y += 2;
          f.p[mi + 1] = std::string(kPartWidth, ' ');
          todo.push_front(m + 2);
          todo.push_front(m + 1);
        }
      }
    } else if (kind == 2 && m >= 1 && m <= f.x + 1) {
      if (m == f.x + 1 && f.NoteLines() >= kMaxNotes) {
        con_.Beep();  // the working form holds no more note lines
        continue;
      }
      con_.PrintFormatted("##.  ", {static_cast<double>(m)});
      con_.ReadLine("", answer);
      if (!answer.empty()) {
        f.n[mi] = Fit(answer, kNoteWidth);
        if (m == f.x + 1) f.x = m;
      }
      while (true) {
        con_.PrintText("     ");
        con_.ReadLine("", answer);
        if (answer.empty()) break;
        if (f.NoteLines() + (m > f.x ? 1 : 0) >= kMaxNotes) {
          con_.Beep();
          break;
        }
        if (m > f.x) f.x = m;
        f.n[mi] += Fit(answer, kNoteWidth);
      }
    }
  }
  text = BuildHgList(f);
  con_.SetTextWindow();
}

// ------------------------------------------------------------------------- other-equipment lists

void CamReg::OtherList(int choice) {
  MemoSession memo(*this);
  std::string number, text;
  bool missing = false;
  if (choice == 4) {
    con_.PrintText("Title of new Other Parts List (This can be a des");
    con_.PrintText("cription of the group of cams", kLineEnd);
    con_.PrintText("   to which ");
    con_.PrintText("this parts list applies.) : ", kLineEnd);
    // A list without a title shows nothing at all: an empty title is asked again.
    hv::CursorPos at = con_.CursorPosition();
    std::string answer;
    while (true) {
      con_.ReadLine("", answer, kKeepRow);
      if (!Trim(answer).empty()) break;
      con_.MoveCursor(at.row, at.col);
    }
    con_.PrintText("", kLineEnd);
    text = Trim(answer) + "\r";
    con_.PrintText("Type remaining lines of new Other Parts List:", kLineEnd);
    // The list shows 21 lines in all, title included.
    for (int i = 1; i < kMaxOtherLines; ++i) {
      con_.ReadLine("", answer);
      if (answer.empty()) break;
      text += answer + "\r";
    }
  } else {
    con_.PromptInput("Enter Other Parts List No.: ", number);
    std::string read;
    if (db_.ReadMemo(memo.handle(), number, read) == status::kOk) {
      text = read;
    } else {
      missing = true;
    }
  }
  while (true) {
    con_.ClearScreen();
    con_.TabTo(20);
    if (number.empty()) {
      con_.PrintBlanks(6);
      con_.PrintText("Other Recommended Equipment", kLineEnd);
    } else {
      con_.PrintText("Other Recommended Equipment List No. " + Printable(number), kLineEnd);
    }
    con_.PrintText("(For ");
    std::vector<std::string> lines = SplitOtherList(text);
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (choice != 6) con_.PrintFormatted("##. ", {static_cast<double>(j + 1)});
      con_.PrintText(Printable(lines[j]));
      if (j == 0) {
        con_.PrintText(")", kLineEnd);
        con_.PrintText("", kLineEnd);
      } else {
        con_.PrintText("", kLineEnd);
      }
    }
    if (missing) {
      if (lines.empty()) con_.PrintText("", kLineEnd);
      ListMissingNote(number);
      missing = false;
    }
    if (choice == 6) {
      PressAnyKey();
      break;
    }
    con_.PrintText("", kLineEnd);
    std::string answer;
    con_.PromptInput("List numbers of items to be changed: ", answer);
    ItemList items;
    if (ParseItemList(answer, items) > 0) {
      const int r = con_.CursorPosition().row;
      con_.MoveCursor(25, 1);
      con_.PrintText("To delete, enter a blank. To keep ");
      con_.PrintText("as is, merely RETURN. End with a 2nd RETURN.");
      con_.MoveCursor(std::max(r - 1, 1), 1);
      con_.PrintBlanks(75);
      con_.PrintText("", kLineEnd);
      con_.MoveCursor(std::max(r - 1, 1), 1);
      // The line table: entries 0 to 60.
      std::vector<std::string> table(ItemList::kLast + 1);
      for (std::size_t j = 0; j < lines.size(); ++j) table[j + 1] = lines[j];
      const int y = static_cast<int>(lines.size());
      for (int k = 1; k <= items.count; ++k) {
        const int m = items.entry[static_cast<std::size_t>(k)];
        if (m < 0 || m > ItemList::kLast) continue;
        int others = 0;
        for (int j = 1; j <= y; ++j) {
          if (j != m) others += CountLines(table[static_cast<std::size_t>(j)]);
        }
        con_.PrintFormatted("##. ", {static_cast<double>(m)}, kLineEnd);
        std::string joined;
        int typed = 0;
        while (true) {
          con_.ReadLine("", answer);
          if (answer.empty()) break;
          if (m >= 1 && m <= y && others + typed >= kMaxOtherLines) {
            con_.Beep();  // the list shows 21 lines in all
            break;
          }
          joined += (typed++ > 0 ? "\r" : "") + answer;
        }
        if (typed > 0) table[static_cast<std::size_t>(m)] = joined;
      }
      std::vector<std::string> kept(table.begin() + 1, table.begin() + 1 + y);
      text = BuildOtherList(kept);
      continue;
    }
    con_.PrintText("", kLineEnd);
    con_.PrintText("Print this list, and save it in CAM.DBT under a ");
    con_.PrintText("new List No.?  (Y/N): Y");
    if (AnswerAt(71) == "N") break;
    PrintOtherList(memo.handle(), number, text, lines);
    break;
  }
  memo.Close();
}

bool CamReg::SaveList(int memo, const std::string& text, std::string& number) {
  // A list is always saved as a new one; its number changes only when the text is in CAM.DBT.
  std::string saved;
  const Status st = db_.WriteMemo(memo, text, saved);
  if (st != status::kOk) {
    con_.ClearScreen();
    con_.PrintText(
        "The list was not saved in CAM.DBT: " + std::string(hv::dbase::StatusText(st)) + ".",
        kLineEnd);
    PressAnyKey();
    return false;
  }
  number = saved;
  return true;
}

void CamReg::PrintOtherList(int memo, std::string& number, const std::string& text,
                            const std::vector<std::string>& lines) {
  if (!SaveList(memo, text, number)) return;
  hv::Channel ch = con_.OpenDevice(device_);
  con_.ClearScreen();
  con_.TabTo(ch, 20);
  con_.PrintText(ch, "Other Recommended Equipment List No. " + TrimLeft(number), kLineEnd);
  const std::string title = lines.empty() ? std::string() : Printable(lines[0]);
  const int t = static_cast<int>(title.size());
  if (t < 74) con_.PrintBlanks(ch, 37 - t / 2);
  con_.PrintText(ch, "(For " + title + ")", kLineEnd);
  con_.PrintText(ch, "", kLineEnd);
  for (std::size_t j = 1; j < lines.size(); ++j) con_.PrintText(ch, Printable(lines[j]), kLineEnd);
  std::string error = ch.id < 0 ? con_.last_device_error() : std::string();
  con_.CloseDevice(ch);
  if (device_ == "scrn:" || ch.id < 0) {
    if (ch.id < 0) con_.PrintText("Printer not available (" + error + ").");
    PressAnyKey();
  }
}

}  // namespace camreg
