// CAMREG: maintenance of the maker's camshaft master list (CAM.DBF with its indexes HG.NDX by part
// number and FAM.NDX by engine family) and of the recommended-parts lists stored in CAM.DBT.
//
// The program asks once whether a printer is available, then offers its main menu: add, view and
// change, delete, view or print the list of camshafts, and the recommended-parts submenu. Each
// choice opens the files it needs in the current folder and closes them before the menu returns; a
// file that cannot be opened ends the program with a message that names it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cam_record.h"
#include "dbase/dbf_access.h"
#include "suite/program_main.h"

namespace camreg {

// The main menu's choices.
enum class MainChoice : std::int16_t {
  kAdd = 1,
  kChange = 2,
  kDelete = 3,
  kView = 4,
  kPrint = 5,
  kParts = 6,
  kQuit = 7
};
// The recommended-parts submenu's choices: three for the maker's lists, three for the others.
enum class PartsChoice : std::int16_t {
  kNewHg = 1,
  kChangeHg = 2,
  kViewHg = 3,
  kNewOther = 4,
  kChangeOther = 5,
  kViewOther = 6,
  kBack = 7
};
// Thrown when Escape is typed at a question: caught by the menu the question's screen came from,
// after every file of the screen was closed on the way.
struct Escaped {};

// What a choice does with a list (or a camshaft record).
enum class ListAction { kAdd, kChange, kView };
// The options of a maker's list's Choose question.
enum class ChooseOption : std::int16_t { kEditParts = 1, kEditNotes = 2, kSave = 3, kCancel = 4 };
// What the editing screen of a maker's list shows with item numbers.
enum class EditKind { kParts, kNotes };

// The help pages of CAMREG's screens (help.txt, built in), shown on F1 at every question.
extern const std::string_view kHelpText;

class CamReg {
 public:
  explicit CamReg(hv::Runtime& rt);
  void Run();

  // The output device chosen at start-up: "lpt1:" or "scrn:".
  const std::string& output_device() const { return device_; }

  // The list numbers the camshafts point at, sorted, one entry each: (list number, whether a
  // camshaft's item 13 points at it, which makes it a maker's list).
  using ListPointerSet = std::vector<std::pair<std::uint32_t, bool>>;
  // What the last look at the camshafts' list numbers found, with how CAM.DBF and CAM.DBT
  // looked then (their FindingKey); empty `look` when nothing is kept.
  struct KeptPointers {
    std::string look;
    ListPointerSet maker_of;
  };
  // A row of the list directory: a list's first block, its kind and its text's length; for a
  // damaged entry, which of the directory's reasons says what is wrong there.
  enum class StoredKind : std::uint8_t { kMaker, kOther, kDamaged };
  struct DirectoryRow {
    std::uint32_t block = 0;
    StoredKind kind = StoredKind::kMaker;
    std::uint64_t length = 0;
  };
  // The rows of the last directory, newest first, with how CAM.DBF and CAM.DBT looked when it
  // was read (empty `look` when nothing is kept).
  struct KeptDirectory {
    std::string look;
    std::vector<DirectoryRow> rows;
    std::vector<std::string> reasons;
  };

 private:
  struct CamFiles;
  class MemoSession;

  // Start-up and main menu (camreg.cpp).
  void StartUp();
  void MainMenu();
  void RunChoice(MainChoice choice);
  // "Press any key to continue." on row 25; returns the key.
  std::string PressAnyKey();
  // Closes a printed list's channel; a job the printer did not take is shown on the bottom rows
  // until a key is pressed (false then), one it took says where it went until the next key (a list
  // just saved as number `saved_as` with its number first).
  bool ClosePrinter(hv::Channel channel, std::string_view saved_as = {});
  // Moves onto the default letter at `column` of the current row and reads the answer.
  std::string AnswerAt(int column);
  [[noreturn]] void EndWithFileMessage(std::string_view name, hv::dbase::Status status,
                                       std::string_view detail = {});

  // The camshaft record screen: add, change, delete (cam_record_screen.cpp).
  struct Camshaft;
  // Opens CAM.DBF with its indexes (cam_set_checks.cpp). A file that cannot be opened ends the
  // program; false (files closed, the menu next) when an index no longer matches CAM.DBF and is
  // not rebuilt.
  bool OpenCamFiles(CamFiles& files);
  // Whether HG.NDX and FAM.NDX still match CAM.DBF; offers to rebuild those that do not.
  bool IndexesInStep(CamFiles& files);
  // Before a change's first question: false, said on the screen, when one of `names` is read-only.
  bool SetCanBeChanged(const std::vector<std::string>& names);
  // Files found under another case of their name, each said once on the bottom row.
  void ShowNotices();
  void AddOrChange(ListAction action);
  bool RecordPasses(CamFiles& files, ListAction action, ItemList items, bool& changed,
                    Camshaft& cam);
  bool SendToFile(CamFiles& files, ListAction action, const Camshaft& cam);
  // The record screen of a camshaft of the listing, as a change; Escape returns to the listing.
  void ChangeListedCamshaft(CamFiles& files, std::uint32_t record_number);
  bool FindCamshaft(CamFiles& files, std::uint32_t& record_number, std::string& record);
  // The records HG.NDX holds under `key` (a whole part number), in index order; the status of
  // the search when there is none.
  hv::dbase::Status RecordsOfPart(CamFiles& files, const std::string& key,
                                  std::vector<std::uint32_t>& numbers);
  // Several camshafts under one part number: each shown by its Torv. Tool Co. number, family and
  // .050 durations, and the one to go on with asked.
  std::uint32_t ChooseCamshaft(CamFiles& files, const std::vector<std::uint32_t>& numbers);
  // On the row under a part number just typed for a camshaft other than record `self`: that
  // the part number is on file already, with the Torv. Tool Co. numbers of its camshafts.
  void NoteKnownPart(CamFiles& files, std::uint32_t self);
  void AskItem(Field item);
  int AskListNumber(std::string_view prompt);
  std::string ReadInForm(int box_column, std::string_view box, std::size_t width);
  bool ListExists(int number);
  // Blanks the row from `at` and puts the cursor there, for a question asked again in place.
  void ClearAnswerAt(hv::CursorPos at);
  std::string AskPartNumber(std::string_view prompt);
  void ShowRecord();
  // Row 24 on a read-only set: the record screen shows, nothing is changed.
  void ShowViewOnly();
  bool WriteCamshaft(CamFiles& files, ListAction action, std::uint32_t record_number,
                     std::string record, const std::string& old_hg, const std::string& old_family);
  void Delete();

  // The lists CAM.DBT holds, a page at a time; the screen is put back as it was
  // (list_catalogue.cpp).
  void ShowStoredLists();
  // A typed list number by the rules of a number question; nullopt when it is refused.
  static std::optional<int> ListNumberAnswer(std::string_view typed);

  // The list of camshafts (cam_listing.cpp).
  struct ListRow;
  struct ListScope;
  class ListReader;
  void CamshaftList(bool print);
  std::vector<ListScope> AskListScope(bool print);
  static std::vector<ListScope> ScopesOf(std::string_view typed);
  void PrintCamshaftList(const ListScope& scope, ListReader& reader, hv::Channel channel);
  void ShowCamshaftPages(const ListScope& scope, CamFiles& files, ListReader& reader,
                         const std::string& printer_error);
  void OpenListedRow(CamFiles& files, std::vector<ListRow>& rows, char first_digit);

  // The recommended-parts submenu and the maker's lists (hg_lists.cpp).
  void PartsMenu();
  void RunPartsChoice(PartsChoice choice);
  int OpenMemo();
  bool SaveList(int memo, const std::string& text, std::string& number);
  void ListMissingNote(const std::string& number);
  // Asks the number of a stored list and reads it; false (text untouched) when CAM.DBT holds no
  // list of that number.
  bool AskStoredList(MemoSession& memo, std::string_view prompt, std::string& number,
                     std::string& text);
  void HgList(ListAction action);
  bool ChooseLoop(MemoSession& memo, hv::Channel screen, std::string& number, std::string& text);
  std::string NewHgList();
  void ShowPartsList(const std::string& text, hv::Channel channel, const std::string& number);
  void PartsHeading(hv::Channel channel, const std::string& number);
  void EditHgList(EditKind kind, const std::string& number, std::string& text);
  void ShowEditForm(EditKind kind, const std::string& number);
  void EditTitle();
  void EditPartNumber(int m);
  bool EditDescription(int m);
  void EditNote(int m);

  // The other-equipment lists (other_lists.cpp).
  void OtherList(ListAction action);
  std::string NewOtherList();
  std::vector<std::string> ShowOtherList(ListAction action, const std::string& number,
                                         const std::string& text);
  std::string ChangeOtherLines(const ItemList& items, const std::vector<std::string>& lines);
  void PrintOtherList(int memo, std::string& number, const std::string& text,
                      const std::vector<std::string>& lines);

  hv::Runtime& rt_;
  hv::Console& con_;
  hv::dbase::DbfAccess db_;
  std::string device_ = "lpt1:";
  CamRecord values_;
  HgListForm form_;
  // On a read-only set, why: the record screen then shows a camshaft without asking what to change.
  std::string view_only_;
  std::vector<std::string> notices_shown_;
  KeptPointers kept_pointers_;
  KeptDirectory kept_directory_;
};

}  // namespace camreg
