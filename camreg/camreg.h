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
#include <string>
#include <string_view>

#include "cam_record.h"
#include "dbase/dbf_access.h"
#include "suite/program_main.h"

namespace camreg {

class CamReg {
 public:
  explicit CamReg(hv::Runtime& rt);
  void Run();

  // The output device chosen at start-up: "lpt1:" or "scrn:".
  const std::string& output_device() const { return device_; }

 private:
  struct CamFiles;
  class MemoSession;

  void StartUp();
  void MainMenu();
  void PressAnyKey();
  // Moves onto the default letter at `column` of the current row and reads the answer.
  std::string AnswerAt(int column);
  [[noreturn]] void EndWithFileMessage(std::string_view name, hv::dbase::Status status,
                                       std::string_view detail = {});

  // Camshafts.
  void OpenCamFiles(CamFiles& files);
  void AddOrChange(bool add);
  void AskItem(int item);
  int AskListNumber(std::string_view prompt);
  bool SaveList(int memo, const std::string& text, std::string& number);
  std::string ReadInForm(int box_column, std::string_view box, std::size_t width);
  bool ListExists(int number);
  std::string AskPartNumber(std::string_view prompt);
  void ShowRecord();
  bool WriteCamshaft(CamFiles& files, bool add, std::uint32_t record_number, std::string record,
                     const std::string& old_hg, const std::string& old_family);
  void Delete();
  void CamshaftList(bool print);

  // Recommended-parts lists.
  void PartsMenu();
  int OpenMemo();
  void HgList(int choice);
  std::string NewHgList();
  void ShowPartsList(const std::string& text, hv::Channel channel, const std::string& number);
  void PartsHeading(hv::Channel channel, const std::string& number);
  void EditHgList(int kind, const std::string& number, std::string& text);
  void OtherList(int choice);
  void PrintOtherList(int memo, std::string& number, const std::string& text,
                      const std::vector<std::string>& lines);
  void ListMissingNote(const std::string& number);

  hv::Runtime& rt_;
  hv::Console& con_;
  hv::dbase::DbfAccess db_;
  std::string device_ = "lpt1:";
  std::array<std::string, kFieldCount + 1> values_{};
  HgListForm form_;
};

}  // namespace camreg
