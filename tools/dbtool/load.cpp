#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dbase/key_expression.h"
#include "dbase/maintenance.h"
#include "dbase/undo_journal.h"
#include "dbtool/codec.h"
#include "dbtool/commands.h"
#include "dbtool/csv_reader.h"
#include "dbtool/output.h"
#include "dbtool/suite_forms.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

// One row of the input, made into what the table stores.
struct Row {
  int line = 0;  // where it starts in the input (for JSON arrays: its place in the array)
  std::string record;
  std::vector<std::string> memos;  // per field; used for memo fields only
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The rows of the input one at a time, each made into its record: CSV and JSON lines are read as
// they come; a JSON array is read whole (its parser keeps no place in a stream).
class RowSource {
 public:
  RowSource(const Args& a, const DbfTable& t, const FieldCodec& codec, std::string input_name,
            std::string format)
      : args_(a),
        fields_(t.fields()),
        record_length_(t.record_length()),
        has_memo_(t.has_memo_fields()),
        codec_(codec),
        input_(std::move(input_name)),
        format_(std::move(format)),
        csv_format_(format_ == "csv"),
        forms_(t),
        first_record_(t.record_count() + 1) {}

  // Starts on `in` (from its beginning): a CSV's first row says which column is which field.
  bool Start(std::istream& in) {
    in_ = &in;
    line_no_ = 0;
    pending_ = false;
    if (format_ == "csv") {
      csv_ = std::make_unique<CsvReader>(in);
      int line = 0;
      std::vector<std::string_view> first;
      const bool any = csv_->Next(first, line);
      if (!any && csv_->unclosed()) return Error(0, "a quoted value is never closed");
      columns_.clear();
      named_ = any && !args_.Has("--no-header");
      if (named_) {
        for (std::string_view name : first) {
          const int i = FieldNamed(name);
          if (i == -2) {
            named_ = false;
            break;
          }
          columns_.push_back(i);
        }
      }
      if (!named_) {
        columns_.clear();
        for (std::size_t i = 0; i < fields_.size(); ++i) columns_.push_back(static_cast<int>(i));
        if (any && !args_.Has("--header")) {
          pending_ = true;  // the first row is data
          pending_cells_ = std::move(first);
          pending_line_ = line;
        }
      }
      once_ = true;
      for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c] >= 0 &&
            std::find(columns_.begin(), columns_.begin() + static_cast<std::ptrdiff_t>(c),
                      columns_[c]) != columns_.begin() + static_cast<std::ptrdiff_t>(c))
          once_ = false;
    } else if (format_ == "json") {
      array_ = Json::parse(in, nullptr, false);
      if (array_.is_discarded()) return Error(0, "not JSON text");
      if (!array_.is_array()) return Error(0, "JSON text that is not an array of records");
      unit_ = " record ";  // nlohmann::json keeps no line numbers: a record is named by its place
      next_item_ = 0;
    }
    return true;
  }

  // The next row: false at the end (failed() false) or on a row that cannot be made (failed()).
  // The values of the suite's own tables are brought into the forms their screens store.
  bool Next(Row& row) {
    if (!NextRow(row)) return false;
    std::string why;
    if (forms_.any() && !forms_.Apply(row.record, formed_, why))
      return Error(row.line, "record " + std::to_string(first_record_ + rows_) + ", " + why);
    for (std::size_t i = 0; i < row.memos.size(); ++i)
      if (forms_.IsPartsList(i) && codec_.code_page)
        row.memos[i] = SuiteForms::PartsListFromLines(row.memos[i]);
    ++rows_;
    return true;
  }

  // How many rows the input holds from here on, counted without making them into records (for a
  // progress line that counts against the whole); the source is then at the input's end.
  std::size_t CountRows() {
    std::size_t count = 0;
    if (csv_format_) {
      count = pending_ ? 1 : 0;
      pending_ = false;
      int line = 0;
      while (csv_->Next(cells_, line)) ++count;
    } else if (format_ == "jsonl") {
      for (std::string line; std::getline(*in_, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) ++count;
    } else {
      count = array_.size() - next_item_;
      next_item_ = array_.size();
    }
    return count;
  }

  bool failed() const { return failed_; }
  const std::string& Message() const { return error_; }
  // "line 4" or "record 4" of the input, for the messages about a row.
  std::string Where(int line) const { return input_ + unit_ + std::to_string(line); }
  // How many values the forms changed, and what they are.
  std::size_t formed() const { return formed_; }
  std::string FormsDescription() const { return forms_.Description(); }

 private:
  bool NextRow(Row& row) {
    if (failed_) return false;
    if (csv_format_) {
      std::vector<std::string_view>& cells = cells_;
      int line = 0;
      if (pending_) {
        cells = std::move(pending_cells_);
        line = pending_line_;
        pending_ = false;
      } else if (!csv_->Next(cells, line)) {
        if (csv_->unclosed()) Error(0, "a quoted value is never closed");
        return false;
      }
      if (cells.size() != columns_.size())
        return Error(line, std::to_string(cells.size()) + " columns, " +
                               (named_ ? "the header has " : "the table has ") +
                               std::to_string(columns_.size()) + (named_ ? " names" : " fields"));
      NewRow(row, line);
      const bool ascii = csv_->ascii();  // of the pending first row too: the last one read
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        // Most values go into the record as they are, here; the others through Put.
        const int field = columns_[c];
        if (field >= 0) {
          const DbfField& f = fields_[static_cast<std::size_t>(field)];
          const std::string_view cell = cells[c];
          if (StoredAsItIs(f, cell, codec_, ascii)) {
            // The record is blank: a field no other column fills needs no blanks after its text.
            char* out = row.record.data() + f.offset;
            std::memcpy(out, cell.data(), cell.size());
            if (!once_)
              std::memset(out + cell.size(), ' ', static_cast<std::size_t>(f.length) - cell.size());
            continue;
          }
        }
        if (!Put(row, field, c + 1, nullptr, cells[c])) return false;
      }
      return true;
    }
    if (format_ == "jsonl") {
      std::string line;
      while (std::getline(*in_, line)) {
        ++line_no_;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded()) return Error(line_no_, "not a JSON value");
        return FromObject(j, line_no_, row);
      }
      return false;
    }
    if (next_item_ >= array_.size()) return false;
    const int n = static_cast<int>(++next_item_);
    return FromObject(array_[next_item_ - 1], n, row);
  }

  bool FromObject(const Json& obj, int n, Row& row) {
    if (!obj.is_object()) return Error(n, "a JSON value that is not an object of fields");
    NewRow(row, n);
    std::size_t column = 0;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      ++column;
      if (it.key() == "_record") continue;
      const int i = it.key() == "_deleted" ? -1 : FieldNamed(it.key());
      if (i == -2) return Error(n, "\"" + it.key() + "\" is not a field of the table");
      if (!Put(row, i, column, &it.value(), {})) return false;
    }
    return true;
  }

  // Field index of a column name; -1 for the deletion mark; -2 when the table has no such field.
  int FieldNamed(std::string_view name) const {
    if (SameName(name, "DELETED") || name == "_deleted") return -1;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (SameName(fields_[i].name, name)) return static_cast<int>(i);
    return -2;
  }

  void NewRow(Row& row, int line) const {
    row.line = line;
    row.record.assign(static_cast<std::size_t>(record_length_), ' ');
    if (has_memo_) row.memos.assign(fields_.size(), std::string());
  }

  // The value of column `column` (a JSON value, or else the CSV cell) into its field.
  bool Put(Row& row, int field, std::size_t column, const Json* json, std::string_view cell) {
    if (field == -1) {
      std::string v = json ? (json->is_boolean()  ? (json->get<bool>() ? "Y" : "N")
                              : json->is_string() ? json->get<std::string>()
                                                  : "?")
                           : std::string(cell);
      for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (v != "Y" && v != "N" && !v.empty())
        return Error(row.line,
                     "column " + std::to_string(column) + " (DELETED): Y, N or empty expected");
      row.record[0] = v == "Y" ? '*' : ' ';
      return true;
    }
    const DbfField& f = fields_[static_cast<std::size_t>(field)];
    bool ok = false;
    if (json != nullptr || f.type == 'M') {
      ok = json ? JsonToField(f, *json, codec_, stored_, why_)
                : TextToField(f, cell, codec_, stored_, why_);
      if (ok && f.type == 'M')
        row.memos[static_cast<std::size_t>(field)] = stored_;
      else if (ok)
        row.record.replace(static_cast<std::size_t>(f.offset), stored_.size(), stored_);
    } else {
      ok = TextIntoRecord(f, cell, codec_, row.record.data() + f.offset, stored_, why_);
    }
    if (!ok)
      return Error(row.line, "column " + std::to_string(column) + " (" + f.name + "): " + why_);
    return true;
  }

  bool Error(int line, const std::string& what) {
    error_ = input_;
    if (line > 0) error_.append(unit_).append(std::to_string(line));
    error_.append(": ").append(what);
    failed_ = true;
    return false;
  }

  const Args& args_;
  const std::vector<DbfField>& fields_;
  int record_length_;
  bool has_memo_;
  const FieldCodec& codec_;
  std::string input_, format_;
  bool csv_format_;
  std::string error_;
  std::string unit_ = " line ";
  bool failed_ = false;
  std::istream* in_ = nullptr;
  std::unique_ptr<CsvReader> csv_;
  std::vector<int> columns_;  // field index per column, -1 for DELETED
  bool once_ = true;          // no field named by two columns
  bool named_ = false;
  bool pending_ = false;
  std::vector<std::string_view> pending_cells_, cells_;  // in the reader's buffer
  std::string stored_, why_;
  int pending_line_ = 0, line_no_ = 0;
  Json array_;
  std::size_t next_item_ = 0;
  SuiteForms forms_;
  std::uint32_t first_record_;
  std::uint32_t rows_ = 0;
  std::size_t formed_ = 0;
};

// What a load was asked to do.
struct LoadRequest {
  std::string path, input, format, memo_path;
  std::vector<std::string> index_paths;
  bool replace = false;
};

int ReadRequest(int argc, char** argv, Args& a, LoadRequest& r) {
  a = Parse(argc, argv, 2, {"--header", "--no-header", "--raw", "--replace"},
            {"--memo", "--memo-file", "--format", "--encoding"});
  if (!a.bad.empty()) return Usage("load", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("load", "a table and a file to load expected");
  r.path = Resolved(a.positional[0]);
  r.input = a.positional[1];
  r.replace = a.Has("--replace");
  for (std::size_t i = 2; i < a.positional.size(); ++i)
    r.index_paths.push_back(Resolved(a.positional[i]));
  r.format = a.Has("--format") ? a.Get("--format") : "";
  if (r.format.empty())
    r.format = EndsWithNoCase(r.input, ".jsonl")  ? "jsonl"
               : EndsWithNoCase(r.input, ".json") ? "json"
                                                  : "csv";
  if (r.format != "csv" && r.format != "json" && r.format != "jsonl")
    return Usage("load", "--format is csv, json or jsonl");
  r.memo_path = Resolved(a.Has("--memo-file") ? a.Get("--memo-file")
                         : a.Has("--memo")    ? a.Get("--memo")
                                              : MemoNameFor(r.path));
  return kExitOk;
}

// The input as a stream that can be started again from its beginning when it is a file: a file
// in UTF-8 (or loaded --raw) is read as it comes, twice (once to check every row, once to write);
// one in another encoding is converted whole first; standard input is read once.
// Standard input with a byte order mark at its start taken away: the first bytes are read to see,
// and given back when they are not one.
class WithoutByteOrderMark : public std::streambuf {
 public:
  explicit WithoutByteOrderMark(std::streambuf* from) : from_(from) {
    head_.resize(3);
    head_.resize(static_cast<std::size_t>(from_->sgetn(head_.data(), 3)));
    if (head_ == "\xEF\xBB\xBF") head_.clear();
    setg(head_.data(), head_.data(), head_.data() + head_.size());
  }

 protected:
  int_type underflow() override {
    const std::streamsize got = from_->sgetn(buffer_, sizeof buffer_);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::streambuf* from_;
  std::string head_;
  char buffer_[1 << 16];
};

class Input {
 public:
  // false with `error` when the file cannot be read or converted.
  bool Open(const Args& a, const std::string& name, bool convert, std::string& error) {
    name_ = name;
    convert_ = convert;
    const std::string encoding = FileEncoding(a);
    if (name != "-" && (!convert || IsUtf8(encoding))) {
      rewindable_ = true;
      return Rewind(error);
    }
    if (name == "-" && (!convert || IsUtf8(encoding))) {  // read as it comes, once
      if (convert) {
        bomless_ = std::make_unique<WithoutByteOrderMark>(std::cin.rdbuf());
        piped_ = std::make_unique<std::istream>(bomless_.get());
        stream_ = piped_.get();
      } else {
        stream_ = &std::cin;
      }
      return true;
    }
    std::string text;
    {
      std::ifstream file;
      std::istream* from = &std::cin;
      if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file) {
          error = name + ": " + Describe(name, status::kReadOnly);
          return false;
        }
        from = &file;
      }
      std::stringstream buf;
      buf << from->rdbuf();
      text = buf.str();
    }
    if (convert && !IsUtf8(encoding)) {
      std::string utf8;
      if (!Reencode(text, encoding, "UTF-8", utf8, error)) {
        error = name + ": " + error + "; nothing was written";
        return false;
      }
      text = std::move(utf8);
      rewindable_ = true;  // the converted text is kept
    }
    if (convert && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte order mark
    text_ = std::make_unique<std::istringstream>(std::move(text));
    stream_ = text_.get();
    return true;
  }
  // Starts the input again (a file, or the converted text).
  bool Rewind(std::string& error) {
    if (text_) {
      text_->clear();
      text_->seekg(0);
      return true;
    }
    file_ = std::make_unique<std::ifstream>(name_, std::ios::binary);
    if (!*file_) {
      error = name_ + ": " + Describe(name_, status::kReadOnly);
      return false;
    }
    if (convert_) {  // a byte order mark
      char bom[3];
      file_->read(bom, 3);
      if (file_->gcount() != 3 || std::string_view(bom, 3) != "\xEF\xBB\xBF") {
        file_->clear();
        file_->seekg(0);
      }
    }
    stream_ = file_.get();
    return true;
  }
  bool rewindable() const { return rewindable_; }
  std::istream& stream() { return *stream_; }

 private:
  std::string name_;
  bool convert_ = false, rewindable_ = false;
  std::unique_ptr<std::ifstream> file_;
  std::unique_ptr<std::istringstream> text_;
  std::unique_ptr<WithoutByteOrderMark> bomless_;
  std::unique_ptr<std::istream> piped_;
  std::istream* stream_ = nullptr;
};

// The set being loaded: its files under their exclusive locks for the whole load (the table,
// its memo file, the named indexes, in that order), so that nobody else appends a record or a
// key in between.
struct LoadSet {
  HeldLocks locks;
  std::unique_ptr<File> table_raw, memo_raw;
  std::vector<std::unique_ptr<File>> index_raw;
  // The layer objects; on the journal's views once the load writes.
  std::unique_ptr<DbfTable> table;
  std::unique_ptr<MemoFile> memo;
  std::vector<std::unique_ptr<NdxIndex>> indexes;
  std::vector<KeyExpression> keys;
  // Those on the files themselves, put aside while the journal's are in use: once the journal has
  // put the files back, they read them as they were again.
  std::unique_ptr<DbfTable> direct_table;
  std::unique_ptr<MemoFile> direct_memo;
  std::vector<std::unique_ptr<NdxIndex>> direct_indexes;
  bool on_journal = false;

  // The journal's layer objects go (they must before the journal does); those on the files come
  // back.
  void BackToFiles() {
    if (!on_journal) return;
    indexes = std::move(direct_indexes);
    memo = std::move(direct_memo);
    table = std::move(direct_table);
    on_journal = false;
  }
};

int Refused(const std::string& file, Status s) {
  if (s != status::kLocked) return Fail(file + ": nothing was loaded", s);
  std::cerr << "dbtool: " << file << " is in use by another program; nothing was loaded\n";
  return kExitFault;
}

// Locks and opens every file of the set, and checks the table's header and each index's key
// before anything is read from the input.
int OpenSet(const LoadRequest& r, LoadSet& set) {
  Status s = OpenLocked(r.path, set.locks, set.table_raw);
  if (s != status::kOk) return Refused(r.path, s);
  if ((s = OpenTableOn(r.path, *set.table_raw, set.table)) != status::kOk) return Fail(r.path, s);
  if (set.table->has_memo_fields()) {
    if ((s = OpenLocked(r.memo_path, set.locks, set.memo_raw)) != status::kOk)
      return Refused(r.memo_path, s);
    if ((s = OpenMemoOn(*set.memo_raw, set.memo)) != status::kOk)
      return Fail(r.memo_path + ": nothing was written", s);
  }
  set.index_raw.resize(r.index_paths.size());
  for (std::size_t i = 0; i < r.index_paths.size(); ++i)
    if ((s = OpenLocked(r.index_paths[i], set.locks, set.index_raw[i])) != status::kOk)
      return Refused(r.index_paths[i], s);
  if (!HeaderSound(r.path, *set.table, "nothing was written")) return kExitFault;
  set.keys.resize(r.index_paths.size());
  for (std::size_t i = 0; i < r.index_paths.size(); ++i) {
    std::unique_ptr<NdxIndex> ix;
    s = OpenIndexOn(*set.index_raw[i], ix);
    if (s != status::kOk) return Fail(r.index_paths[i] + ": nothing was written", s);
    if (KeyExpression::Parse(ix->expression(), *set.table, set.keys[i]) != status::kOk) {
      std::cerr << "dbtool: " << r.index_paths[i] << ": key expression \"" << ix->expression()
                << "\" names no field of " << r.path << "; nothing was written\n";
      return kExitFault;
    }
    set.indexes.push_back(std::move(ix));
  }
  return kExitOk;
}

// A key already in a unique index (unless --replace takes the records out), or twice among the
// rows, would not go in.
class UniqueKeys {
 public:
  UniqueKeys(const LoadRequest& r, LoadSet& set) : r_(r), set_(set), seen_(set.indexes.size()) {
    for (const auto& ix : set.indexes) any_ = any_ || ix->unique();
  }
  // false with the words when the row's key cannot go into a unique index.
  bool Admit(const Row& row, const RowSource& source, std::string& error) {
    return !any_ || row.record[0] == '*' || AdmitKeys(row, source, error);
  }

 private:
  bool AdmitKeys(const Row& row, const RowSource& source, std::string& error) {
    for (std::size_t i = 0; i < set_.indexes.size(); ++i) {
      if (!set_.indexes[i]->unique()) continue;
      set_.keys[i].Build(row.record, set_.indexes[i]->key_length(), key_);
      NdxEntry e;
      if ((!r_.replace && set_.indexes[i]->Find(key_, e) == status::kOk) ||
          !seen_[i].insert(key_).second) {
        error = source.Where(row.line) + ": key \"" + key_ + "\" is in the unique index " +
                r_.index_paths[i] + " already";
        return false;
      }
    }
    return true;
  }

  const LoadRequest& r_;
  LoadSet& set_;
  std::vector<std::unordered_set<std::string>> seen_;
  std::string key_;
  bool any_ = false;  // a unique index among them
};

// The memo texts of the records --replace marks deleted, by a hash of their text: a row whose
// text is one of them takes that list's number again, so that printed list numbers stay right.
// Texts given twice keep their numbers in turn.
class OldTexts {
 public:
  static std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  }
  void Add(std::string_view text, std::uint32_t block) { blocks_[Hash(text)].push_back(block); }
  // The first old block (in record order) of a text equal to `text`, taken out of the list; 0
  // when there is none.
  std::uint32_t Take(MemoFile& memo, const std::string& text) {
    auto it = blocks_.find(Hash(text));
    if (it == blocks_.end()) return 0;
    auto& blocks = it->second;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      bool ends = false;
      if (memo.Read(blocks[i], read_, &ends) == status::kOk && ends && read_ == text) {
        const std::uint32_t block = blocks[i];
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
        return block;
      }
    }
    return 0;
  }

 private:
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> blocks_;
  std::string read_;
};

// What the load wrote, and where a write failed.
struct Written {
  std::size_t loaded = 0;
  std::uint32_t replaced = 0;
  std::size_t memo_kept = 0, memo_new = 0;  // memo texts that kept their number, new ones
  int stopped_line = 0;
  std::string failed_at;
  std::string row_error;  // a row that could not be made or admitted (read once only)
};

// --replace: the records that were there are marked deleted and leave the indexes first (so a
// unique index takes the new rows' keys); dbtool pack removes them.
Status MarkOldRecordsDeleted(const LoadRequest& r, LoadSet& set, const DbfDate& today, Written& w,
                             OldTexts& texts) {
  DbfTable& t = *set.table;
  const std::uint32_t count = t.record_count();
  const std::size_t len = static_cast<std::size_t>(t.record_length());
  const std::uint32_t batch = std::max<std::uint32_t>(1, (1u << 20) / t.record_length());
  std::string buf, key;
  for (std::uint32_t first = 1; first <= count; first += batch) {
    Status s = t.ReadRecords(first, std::min(batch, count - first + 1), buf);
    if (s != status::kOk) {
      w.failed_at = r.path;
      return s;
    }
    bool changed = false;
    for (std::size_t at = 0; at < buf.size(); at += len) {
      if (buf[at] == '*') continue;
      const std::uint32_t n = first + static_cast<std::uint32_t>(at / len);
      buf[at] = '*';
      changed = true;
      ++w.replaced;
      const std::string_view rec(buf.data() + at, len);
      for (const DbfField& f : t.fields()) {
        std::uint32_t block = 0;
        bool ends = false;
        if (f.type == 'M' && set.memo && ParseListNumber(rec.substr(f.offset, f.length), block) &&
            set.memo->Read(block, key, &ends) == status::kOk && ends)
          texts.Add(key, block);
      }
      for (std::size_t i = 0; i < set.indexes.size(); ++i) {
        set.keys[i].Build(rec, set.indexes[i]->key_length(), key);
        s = set.indexes[i]->Delete(key, n);
        if (s == status::kKeyMissing) s = status::kOk;  // the index had missed it already
        if (s != status::kOk) {
          w.failed_at = r.index_paths[i];
          return s;
        }
      }
    }
    if (changed && (s = t.WriteRecords(first, buf, today)) != status::kOk) {
      w.failed_at = r.path;
      return s;
    }
  }
  return status::kOk;
}

// The rows, in batches: their memo texts appended, their records appended in one write a batch,
// then their keys added to each index.
class RowWriter {
 public:
  RowWriter(const LoadRequest& r, LoadSet& set, const DbfDate& today, Written& w, OldTexts& texts)
      : r_(r), set_(set), today_(today), w_(w), texts_(texts) {}

  Status Add(const Row& row) {
    // The record goes into the batch as it is, its memo fields then given their list numbers.
    const std::size_t at = batch_.size();
    batch_ += row.record;
    const auto& fields = set_.table->fields();
    for (std::size_t i = 0; i < row.memos.size(); ++i) {
      const DbfField& f = fields[i];
      if (f.type != 'M' || row.memos[i].empty()) continue;
      std::uint32_t block = texts_.Take(*set_.memo, row.memos[i]);
      if (block != 0)
        ++w_.memo_kept;
      else
        ++w_.memo_new;
      Status s = block != 0 ? status::kOk : set_.memo->Append(row.memos[i], block);
      if (s != status::kOk) {
        batch_.resize(at);
        w_.failed_at = r_.memo_path;
        w_.stopped_line = row.line;
        return s;
      }
      const std::string number = MemoListNumber(block);
      batch_.replace(at + static_cast<std::size_t>(f.offset), number.size(), number);
    }
    if (at == 0) batch_line_ = row.line;
    ++batch_rows_;
    return batch_.size() >= kBatchBytes ? Flush() : status::kOk;
  }

  Status Flush() {
    if (batch_.empty()) return status::kOk;
    std::uint32_t first = 0;
    Status s = set_.table->AppendRecords(batch_, today_, first);
    if (s != status::kOk) {
      w_.failed_at = r_.path;
      w_.stopped_line = batch_line_;
      return s;
    }
    const std::size_t len = static_cast<std::size_t>(set_.table->record_length());
    for (std::size_t at = 0; at < batch_.size(); at += len) {
      const std::string_view rec(batch_.data() + at, len);
      const std::uint32_t n = first + static_cast<std::uint32_t>(at / len);
      for (std::size_t i = 0; i < set_.indexes.size() && rec[0] != '*'; ++i) {
        set_.keys[i].Build(rec, set_.indexes[i]->key_length(), key_);
        s = set_.indexes[i]->Add(key_, n);
        if (s != status::kOk) {
          w_.failed_at = r_.index_paths[i];
          w_.stopped_line = batch_line_;
          return s;
        }
      }
    }
    w_.loaded += batch_rows_;
    batch_.clear();
    batch_rows_ = 0;
    return status::kOk;
  }

 private:
  static constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
  const LoadRequest& r_;
  LoadSet& set_;
  const DbfDate& today_;
  Written& w_;
  OldTexts& texts_;
  std::string batch_, key_;
  std::size_t batch_rows_ = 0;
  int batch_line_ = 0;
};

// The layer objects again, on the journal's views of the files: every write from here on can be
// taken back.
Status OpenOnJournal(LoadSet& set, UndoJournal& journal) {
  set.direct_table = std::move(set.table);
  set.direct_memo = std::move(set.memo);
  set.direct_indexes = std::move(set.indexes);
  set.on_journal = true;
  std::size_t member = 0;
  Status s = DbfTable::Open(journal.Journaled(member++), set.table);
  if (s != status::kOk) return s;
  if (set.direct_memo) {
    if ((s = MemoFile::Open(journal.Journaled(member++), set.memo)) != status::kOk) return s;
  }
  set.indexes.resize(set.direct_indexes.size());
  for (auto& ix : set.indexes)
    if ((s = NdxIndex::Open(journal.Journaled(member++), ix)) != status::kOk) return s;
  return status::kOk;
}

// Every row of the input made into its record and admitted, as the load would write them; total
// counts them. false with the message of the first that cannot be.
bool CheckRows(const Args& a, const LoadRequest& r, LoadSet& set, const FieldCodec& codec,
               Input& input, std::size_t& total, std::string& error) {
  UniqueKeys unique(r, set);
  RowSource check(a, *set.table, codec, r.input, r.format);
  Row row;
  total = 0;
  bool ok = check.Start(input.stream());
  while (ok && check.Next(row)) {
    if (!unique.Admit(row, check, error)) return false;
    ++total;
  }
  if (!check.failed()) return true;
  error = check.Message();
  return false;
}

int Load(int argc, char** argv) {
  Args a;
  LoadRequest r;
  if (int rc = ReadRequest(argc, argv, a, r); rc != kExitOk) return rc;
  // A pack or a load stopped earlier is finished or taken back first: the load goes into the set
  // it left.
  Status s = FinishStoppedPack(r.path);
  if (s != status::kOk) return Fail(r.path + ": nothing was loaded", s);
  LoadSet set;
  if (int rc = OpenSet(r, set); rc != kExitOk) return rc;
  CodePage cp;
  FieldCodec codec;
  std::string error;
  if (!TableCodec(a, r.path, cp, codec, error)) {
    std::cerr << "dbtool: " << error << "\n";
    return kExitFault;
  }
  Input input;
  if (!input.Open(a, r.input, codec.code_page != nullptr, error)) {
    std::cerr << "dbtool: " << error << "\n";
    return kExitFault;
  }

  // A file's rows are read once, each made into its record and checked as it is written: a bad
  // one takes back what the load wrote before it, which leaves the files and the words what a
  // check of every row before writing gives. Where a failed write meets a file that also holds a
  // bad row, the file is checked from its start and the bad row is named, as it would have been
  // before any writing. On a terminal, whose progress counts against the whole, the rows are
  // counted first, without being made into records. Standard input is read once; a bad row there
  // takes back the load.
  std::size_t total = 0;
  if (input.rewindable() && ::isatty(STDERR_FILENO) == 1) {
    RowSource count(a, *set.table, codec, r.input, r.format);
    if (count.Start(input.stream())) total = count.CountRows();
    if (!input.Rewind(error)) {
      std::cerr << "dbtool: " << error << "\n";
      return kExitFault;
    }
  }
  // The first bad row of the file, once nothing it wrote is left; with none, `total` becomes the
  // file's count of rows, for the words of where a failed write stopped.
  auto bad_row = [&](std::string& message) {
    std::string rewind_error;
    return input.rewindable() && input.Rewind(rewind_error) &&
           !CheckRows(a, r, set, codec, input, total, message);
  };
  auto refuse_row = [](const std::string& message) {
    std::cerr << "dbtool: " << message << "; nothing was written\n";
    return kExitFault;
  };

  std::vector<UndoJournal::Member> members = {{r.path, set.table_raw.get()}};
  if (set.memo_raw) members.push_back({r.memo_path, set.memo_raw.get()});
  for (std::size_t i = 0; i < set.index_raw.size(); ++i)
    members.push_back({r.index_paths[i], set.index_raw[i].get()});
  std::unique_ptr<UndoJournal> journal;
  s = UndoJournal::Begin(r.path, members, journal);
  if (s != status::kOk) {
    if (bad_row(error)) return refuse_row(error);
    return Fail(UndoJournalPath(r.path) + ": nothing was written", s);
  }
  // The layer objects work on the journal's views from here on: on every way out they go before
  // the journal does (a view tells its journal when it goes).
  struct ViewsFirst {
    LoadSet& set;
    explicit ViewsFirst(LoadSet& of) : set(of) {}
    ViewsFirst(const ViewsFirst&) = delete;
    ViewsFirst& operator=(const ViewsFirst&) = delete;
    ~ViewsFirst() { set.BackToFiles(); }
  } views_first(set);
  // All or nothing: every file goes back to the bytes it had before the load.
  auto take_back = [&] {
    set.BackToFiles();
    return journal->Undo() == status::kOk;
  };
  if ((s = OpenOnJournal(set, *journal)) != status::kOk) {
    if (take_back() && bad_row(error)) return refuse_row(error);
    return Fail(r.path, s);
  }

  const DbfDate today = DbfTable::Today();
  Written w;
  std::size_t formed = 0;
  std::string forms;
  OldTexts old_texts;
  if (r.replace) s = MarkOldRecordsDeleted(r, set, today, w, old_texts);
  if (s == status::kOk) {
    Progress progress(r.path + ": load", total);
    RowSource rows(a, *set.table, codec, r.input, r.format);
    RowWriter writer(r, set, today, w, old_texts);
    UniqueKeys unique(r, set);
    Row row;
    bool ok = rows.Start(input.stream());
    std::size_t read = 0;
    while (ok && s == status::kOk && rows.Next(row)) {
      if (!unique.Admit(row, rows, w.row_error)) break;
      s = writer.Add(row);
      if (++read % 4096 == 0) progress.Update(w.loaded);
    }
    if (rows.failed()) w.row_error = rows.Message();
    formed = rows.formed();
    forms = rows.FormsDescription();
    if (s == status::kOk && w.row_error.empty()) s = writer.Flush();
    if (s == status::kOk && w.row_error.empty()) progress.Update(w.loaded);
  }
  if (s == status::kOk && w.row_error.empty()) {
    s = journal->Commit();
    if (s != status::kOk) w.failed_at = r.path;
  }
  if (s == status::kOk && w.row_error.empty()) {
    std::cout << r.path << ": " << w.loaded << " records loaded";
    if (!r.index_paths.empty())
      std::cout << ", each added to " << r.index_paths.size() << " index(es)";
    if (r.replace)
      std::cout << "; the " << w.replaced
                << " records that were there are marked deleted (dbtool pack removes them)";
    std::cout << "\n";
    if (r.replace && set.memo_raw)
      std::cout << r.memo_path << ": " << w.memo_kept
                << " memo texts unchanged kept their list numbers, " << w.memo_new
                << " new or changed ones were added (dbtool pack renumbers the lists it keeps)\n";
    if (formed > 0)
      std::cout << r.path << ": " << formed << (formed == 1 ? " value" : " values")
                << " brought into " << forms << "\n";
    return kExitOk;
  }
  const bool restored = take_back();
  const std::string outcome =
      restored ? "nothing was kept: the files are as they were before the load"
               : "the files could not all be put back yet: the next dbtool command on " + r.path +
                     " puts them back from " + UndoJournalPath(r.path);
  if (!w.row_error.empty()) {
    if (restored && input.rewindable()) return refuse_row(w.row_error);
    std::cerr << "dbtool: " << w.row_error << "; " << outcome << "\n";
    return kExitFault;
  }
  if (restored && bad_row(error)) return refuse_row(error);
  std::cerr << "dbtool: " << r.path << ": the load stopped at line " << w.stopped_line << " of "
            << r.input << " after " << w.loaded;
  if (total > 0) std::cerr << " of " << total;
  std::cerr << " records: " << w.failed_at << ": " << Describe(w.failed_at, s) << "; " << outcome
            << "\n";
  return kExitFault;
}

}  // namespace

const Command kLoadCommand = {
    "load", Load,
    "Usage: dbtool load TABLE.DBF FILE [INDEX.NDX...] [--format csv|json|jsonl] [--header]\n"
    "                  [--no-header] [--replace] [--encoding ENC] [--raw] [--memo-file FILE.DBT]\n"
    "Appends one record per CSV row (RFC 4180: commas, double quotes, LF or CRLF) or JSON object\n"
    "(what dbtool dump writes; the format is taken from the name's .json or .jsonl, else CSV).\n"
    "A first CSV row of field names says which column is which field (a column DELETED marks\n"
    "records deleted); without one the columns are in field order (--header skips a first row\n"
    "of other names, --no-header takes a first row of names as data). FILE - reads stdin.\n"
    "Texts are UTF-8 (or --encoding ENC) and are converted to the table's code page; --raw\n"
    "stores the bytes as they are. Memo texts go to the memo file, their line feeds as carriage\n"
    "returns. Each new record is added to the named indexes in the same run.\n"
    "Every row is checked: a value that does not fit its field (too long, not a number, not a\n"
    "date, a character the code page cannot hold) stops the load with its line, and nothing\n"
    "of the load is kept (the rows are checked as they are written and a bad one takes back\n"
    "what was written before it). The rows are read and written a batch at a time. All or\n"
    "nothing: a write that fails takes back what the load had written, and a load stopped by\n"
    "a kill or a crash leaves TABLE.DBF.loading, from which the next dbtool command or\n"
    "program that opens the table puts the set back as it was.\n"
    "The table, its memo file and the indexes are locked for the whole load: while another\n"
    "program holds one of them, the load is refused and nothing is loaded.\n"
    "Rows loaded into CAMREG's CAM.DBF take the forms its screens store (part numbers, whole\n"
    "numbers and engine families right-aligned); a value no form fits is refused.\n"
    "--replace: the file holds the whole table (as after dump and an edit): its rows are added\n"
    "and the records that were there are marked deleted and taken out of the named indexes, all\n"
    "or nothing; dbtool pack then removes them.\n"};

}  // namespace dbtool
