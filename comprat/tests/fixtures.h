// Small BORSTR.DBF/BS.NDX and PISTONS.DBF/PS.NDX tables for the screen tests, written in a fresh
// temporary directory with the dBASE layer's own table and index classes.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace comprat::fixtures {

struct EngineRow {
  int maker = 0;
  int cylinders = 0;
  std::string engine;  // up to 15 characters
  std::string bore;    // up to 5
  std::string stroke;  // up to 5
  std::string head_volumes;
};

struct PistonRow {
  int maker = 0;
  int cylinders = 0;
  std::string engine;
  std::string trw;  // up to 10
  std::string sp;   // up to 6
  // Up to five (size, dome) pairs: size up to 4 characters, dome up to 5.
  std::vector<std::pair<std::string, std::string>> sizes;
  std::string deck;    // up to 5
  std::string gasket;  // up to 5
};

// A temporary directory removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// BORSTR.DBF (MAKER C1, CYL C1, ENGINE C15, BORE C5, STROKE C5, HEADCC C40) with BS.NDX on
// MAKER+CYL+ENGINE, records in the order given.
void WriteBorstr(const std::filesystem::path& dir, const std::vector<EngineRow>& rows);
// PISTONS.DBF (MAKER, CYL, ENGINE, TRW C10, SP C6, SIZE1..DOME5 C4/C5, DECK C5, GASKET C5) with
// PS.NDX on MAKER+CYL+ENGINE+TRW.
void WritePistons(const std::filesystem::path& dir, const std::vector<PistonRow>& rows);

// Pads (or cuts) a text to a width, blank-filled on the right.
std::string Pad(std::string text, std::size_t width);

}  // namespace comprat::fixtures
