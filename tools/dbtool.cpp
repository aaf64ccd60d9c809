// dbtool: the command-line tool for the people who keep the dBASE III files of the suite.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbf_table.h"
#include "dbase/key_expression.h"
#include "dbase/maintenance.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"

namespace {

using namespace hv::dbase;

// Both failure codes are non-zero, so a shell's || acts on wrong usage as well as on a fault.
constexpr int kExitOk = 0, kExitFault = 1, kExitUsage = 2;

const char* const kUsage =
    "Usage: dbtool COMMAND [ARGS]\n"
    "commands: info, dump, check, reindex, create, create-index, create-memo, load\n"
    "          (dbtool COMMAND --help for each; dbtool --help for all)\n";

const char* const kHelp =
    "dbtool - inspect, check, rebuild and create dBASE III files (.DBF, .DBT, .NDX)\n"
    "\n"
    "  dbtool info FILE                 header, fields and counts of a file\n"
    "  dbtool dump TABLE.DBF [--memo FILE.DBT] [--deleted] [--raw]\n"
    "                                   the records as CSV on stdout, memos resolved\n"
    "  dbtool check TABLE.DBF [INDEX.NDX...] [--memo FILE.DBT]\n"
    "                                   every fault found, one a line; exit 1 on any\n"
    "  dbtool reindex TABLE.DBF INDEX.NDX...\n"
    "                                   rebuild indexes from their key expressions\n"
    "  dbtool create TABLE.DBF NAME:C:WIDTH|NAME:M ...\n"
    "                                   a new, empty table (and its .DBT)\n"
    "  dbtool create-index INDEX.NDX --key EXPR [--length N] [--unique]\n"
    "                                   [--table TABLE.DBF]  a new, empty index\n"
    "  dbtool create-memo FILE.DBT      a new, empty memo file\n"
    "  dbtool load TABLE.DBF FILE.CSV [--header] [--memo FILE.DBT]\n"
    "                                   append the CSV's rows as records\n"
    "\n"
    "Key expressions: a field name (PARTNO) or field names joined by \"+\"\n"
    "(MAKER+CYL+SIZE); the key is the fields' stored texts one after the other, cut\n"
    "or blank-padded to the key length. Functions (SUBSTR, STR, TRIM, UPPER) are not\n"
    "supported.\n"
    "The memo file of TABLE.DBF is TABLE.DBT beside it unless --memo names another.\n"
    "Texts are passed through as stored (code page 437 bytes).\n"
    "Exit status: 0 done, 1 a fault or failure, 2 wrong usage.\n"
    "Files are named by path. Run reindex while no program has the files open.\n"
    "Environment: none.\n"
    "\n"
    "Example:\n"
    "  dbtool check CAM.DBF HG.NDX FAM.NDX || dbtool reindex CAM.DBF HG.NDX FAM.NDX\n"
    "\n"
    "The manual: man dbtool\n";

// The name must equal the one in kCommands. Usage and main both look the text up by name. Without
// a match Usage falls back to the general text and --help prints nothing.
struct CommandHelp {
  const char* name;
  const char* text;
};
const CommandHelp kCommandHelp[] = {
    {"info",
     "Usage: dbtool info FILE\n"
     "Shows the header, fields and counts of a table (.DBF), memo file (.DBT) or index (.NDX);\n"
     "the kind is taken from the name's extension.\n"},
    {"dump",
     "Usage: dbtool dump TABLE.DBF [--memo FILE.DBT] [--deleted] [--raw]\n"
     "Writes the records as CSV on stdout: a header line of field names, then one line per\n"
     "record, memo fields replaced by their texts. Trailing blanks are cut unless --raw.\n"
     "--deleted also writes deleted records, with a first column DELETED (Y or N).\n"},
    {"check",
     "Usage: dbtool check TABLE.DBF [INDEX.NDX...] [--memo FILE.DBT]\n"
     "Checks the table (record count against the file, deletion flags, memo pointers) and each\n"
     "index (structure, key order, every live record indexed once under its key, no entry for a\n"
     "missing or deleted record). Names every fault; exit 1 when there is any.\n"},
    {"reindex",
     "Usage: dbtool reindex TABLE.DBF INDEX.NDX...\n"
     "Rebuilds each index from the live records of the table under its key expression, keeping\n"
     "its key length and unique flag. First cuts what an append that did not finish left after\n"
     "the table's last record. Run it while no program has the files open.\n"},
    {"create",
     "Usage: dbtool create TABLE.DBF FIELD...\n"
     "FIELD is NAME:C:WIDTH (text, 1-254) or NAME:M (memo). Names have 1 to 10 letters, digits or\n"
     "'_'. A table with a memo field also gets an empty TABLE.DBT (--memo FILE.DBT to name it).\n"
     "Existing files are not overwritten unless --force.\n"},
    {"create-index",
     "Usage: dbtool create-index INDEX.NDX --key EXPR [--length N] [--unique] [--table TABLE.DBF]\n"
     "Creates an empty index for the key expression. --length is the key length (1-100); without\n"
     "it the length is the sum of the fields' widths, which needs --table. Existing files are\n"
     "not overwritten unless --force. Example: dbtool create-index HG.NDX --key PARTNO --length "
     "9\n"},
    {"create-memo",
     "Usage: dbtool create-memo FILE.DBT\n"
     "Creates an empty memo file. Existing files are not overwritten unless --force.\n"},
    {"load",
     "Usage: dbtool load TABLE.DBF FILE.CSV [--header] [--memo FILE.DBT]\n"
     "Appends one record per CSV row (RFC 4180: commas, double quotes, LF or CRLF), columns in\n"
     "field order. --header skips the first row. Texts shorter than their field are padded with\n"
     "blanks; longer ones are an error. Memo columns are written to the memo file (empty = no\n"
     "memo). Rebuild the table's indexes afterwards with dbtool reindex.\n"},
};

// The length test comes first because the sizes are unsigned and the subtraction in the loop would
// wrap for a short name. For "hg.ndx" and ".ndx" the comparison starts at index 6 - 4 = 2.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

// TABLE.DBF -> TABLE.DBT, keeping the case of the extension.
std::string MemoNameFor(const std::string& table) {
  std::string m = table;
  if (EndsWithNoCase(m, ".dbf")) {
    m.back() = m.back() == 'F' ? 'T' : 't';
  } else {
    m += ".DBT";
  }
  return m;
}

// Returns the exit code so that a command can report and leave in one statement.
int Fail(const std::string& what, Status s) {
  std::cerr << "dbtool: " << what << ": " << StatusText(s) << " (status " << s << ")\n";
  return kExitFault;
}

// Two steps can fail, opening the file and reading it as a table, and the first bad status is
// returned. The open file is handed over to the table object. Use out only after kOk. OpenMemo and
// OpenIndex follow the same pattern.
Status OpenTable(const std::string& path, bool writable, std::unique_ptr<DbfTable>& out) {
  std::unique_ptr<File> f;
  Status s = OpenPosixFile(path, writable, false, f);
  if (s != status::kOk) return s;
  return DbfTable::Open(std::move(f), out);
}
Status OpenMemo(const std::string& path, bool writable, std::unique_ptr<MemoFile>& out) {
  std::unique_ptr<File> f;
  Status s = OpenPosixFile(path, writable, false, f);
  if (s != status::kOk) return s;
  return MemoFile::Open(std::move(f), out);
}
Status OpenIndex(const std::string& path, bool writable, std::unique_ptr<NdxIndex>& out) {
  std::unique_ptr<File> f;
  Status s = OpenPosixFile(path, writable, false, f);
  if (s != status::kOk) return s;
  return NdxIndex::Open(std::move(f), out);
}
bool Exists(const std::string& path) {
  std::ifstream in(path);
  return in.good();
}

// Option names are kept with their leading dashes, in the order given. Get returns an empty text
// both for an option that is absent and for one given an empty value, so callers ask Has first
// where the difference matters. If an option is repeated, the first one counts.
struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::string bad;  // unknown option or one missing its value
  bool Has(std::string_view name) const {
    for (auto& [k, v] : options)
      if (k == name) return true;
    return false;
  }
  std::string Get(std::string_view name) const {
    for (auto& [k, v] : options)
      if (k == name) return v;
    return {};
  }
};

// Options: flags take no value, valued ones take the next argument (or --name=value).
Args Parse(int argc, char** argv, int first, std::vector<std::string> flags,
           std::vector<std::string> valued) {
  Args a;
  // Parsing stops at the first bad option, leaving the rest of the line unread. Callers must
  // therefore test bad before they use the other members.
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    // Only words longer than the two dashes are options. A lone "-", "--" or a single-dash word
    // such as "-x" is taken as positional.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name = arg, value;
      // The first "=" divides name from value, so a value may hold further ones: --memo=A=B gives
      // the name --memo and the value A=B.
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
      bool is_flag = std::find(flags.begin(), flags.end(), name) != flags.end();
      bool is_valued = std::find(valued.begin(), valued.end(), name) != valued.end();
      // A flag written with a value, such as --raw=1, does not match here and is refused below as
      // a bad option.
      if (is_flag && eq == std::string::npos) {
        a.options.emplace_back(name, "");
      } else if (is_valued) {
        if (eq == std::string::npos) {
          if (i + 1 >= argc) {
            a.bad = arg;
            return a;
          }
          // Takes the next argument whatever it looks like and steps past it, so that the loop
          // does not read it again as an option or a file name.
          value = argv[++i];
        }
        a.options.emplace_back(name, value);
      } else {
        a.bad = arg;
        return a;
      }
    } else {
      a.positional.push_back(arg);
    }
  }
  return a;
}

// Shows the help of the one command, or the short general text if the name has no entry.
// Everything goes to stderr, which keeps stdout free for a command's own output.
int Usage(const char* command, const std::string& problem) {
  std::cerr << "dbtool: " << problem << "\n";
  for (const auto& h : kCommandHelp)
    if (std::strcmp(h.name, command) == 0) {
      std::cerr << h.text;
      return kExitUsage;
    }
  std::cerr << kUsage;
  return kExitUsage;
}

// Cuts blanks at the end only, since fixed-width fields are padded there. Leading and inner blanks
// stay, and a field of nothing but blanks becomes empty.
std::string Trimmed(std::string_view v) {
  std::size_t e = v.size();
  while (e > 0 && v[e - 1] == ' ') --e;
  return std::string(v.substr(0, e));
}

// Quotes a text only if it holds a comma, a quote or a line break, and doubles each quote inside
// it: 3" BORE becomes "3"" BORE". ParseCsv undoes exactly this, so a dumped text can be loaded
// again.
std::string CsvField(std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The zero-padded form has a fixed width for four-digit years: year 1987, month 3, day 9 gives
// 1987-03-09.
std::string DateText(const DbfDate& d) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
  return b;
}

// info

int InfoTable(const std::string& path) {
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, false, t);
  if (s != status::kOk) return Fail(path, s);
  char v[8];
  std::snprintf(v, sizeof v, "0x%02X", t->version());
  std::cout << "table        " << path << "\n"
            << "version      " << v << (t->version() == kDbfVersionMemo ? " (with memo file)" : "")
            << "\n"
            << "last update  " << DateText(t->last_update()) << "\n"
            << "records      " << t->record_count();
  // The count in use and the count stored in the header are shown side by side only when they
  // differ, so the extra note is itself a sign of a mismatch.
  if (t->stored_count() != t->record_count())
    std::cout << " (header says " << t->stored_count() << ")";
  std::cout << "\nheader       " << t->header_length() << " bytes\n"
            << "record       " << t->record_length() << " bytes\n"
            << "file         " << t->file_size() << " bytes\n"
            << "fields       " << t->fields().size() << "\n";
  int n = 0;
  for (const DbfField& f : t->fields()) {
    char line[96];
    std::snprintf(line, sizeof line, "  %3d  %-10s  %c  %3d  %2d  offset %d\n", ++n, f.name.c_str(),
                  f.type, f.length, f.decimals, f.offset);
    std::cout << line;
  }
  return kExitOk;
}

int InfoMemo(const std::string& path) {
  std::unique_ptr<MemoFile> m;
  Status s = OpenMemo(path, false, m);
  if (s != status::kOk) return Fail(path, s);
  std::cout << "memo file    " << path << "\n"
            << "next free    " << m->next_free();
  if (m->stored_next_free() != m->next_free())
    std::cout << " (header says " << m->stored_next_free() << ")";
  // Adding one byte less than a block before dividing rounds up, so that a partly filled last
  // block counts. With 512-byte blocks, 1025 bytes give (1025 + 511) / 512 = 3.
  std::cout << "\nblocks       " << (m->file_size() + kMemoBlock - 1) / kMemoBlock << " of "
            << kMemoBlock << " bytes\n"
            << "file         " << m->file_size() << " bytes\n";
  return kExitOk;
}

int InfoIndex(const std::string& path) {
  std::unique_ptr<NdxIndex> ix;
  Status s = OpenIndex(path, false, ix);
  if (s != status::kOk) return Fail(path, s);
  std::uint64_t entries = 0;
  std::vector<std::string> faults;
  // One walk both counts the entries and collects the structural faults. A bad status means that
  // the walk itself failed and ends the command, while faults are listed after the figures and
  // only change the exit code.
  s = ix->Walk([&](const NdxEntry&) { ++entries; }, faults);
  if (s != status::kOk) return Fail(path, s);
  int depth = 0;
  // A failure to find the depth does not end the report; the depth is then shown as "?".
  Status ds = ix->Depth(depth);
  std::cout << "index        " << path << "\n"
            << "expression   " << ix->expression() << "\n"
            << "key length   " << ix->key_length() << " (character)\n"
            << "entry size   " << ix->entry_size() << "\n"
            << "keys a page  " << ix->keys_per_page() << "\n"
            << "unique       " << (ix->unique() ? "yes" : "no") << "\n"
            << "root page    " << ix->root() << "\n"
            << "pages        " << ix->page_count() << "\n"
            << "depth        " << (ds == status::kOk ? std::to_string(depth) : "?") << "\n"
            << "entries      " << entries << "\n";
  for (const auto& f : faults) std::cout << "fault: " << f << "\n";
  return faults.empty() ? kExitOk : kExitFault;
}

int Info(int argc, char** argv) {
  // Both option lists are empty, so any option is refused as unknown.
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("info", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("info", "one file expected");
  const std::string& path = a.positional[0];
  if (EndsWithNoCase(path, ".dbt")) return InfoMemo(path);
  if (EndsWithNoCase(path, ".ndx")) return InfoIndex(path);
  // Any other extension, or none, is tried as a table, and DbfTable::Open decides whether it can
  // be read as one.
  return InfoTable(path);
}

// dump

int Dump(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--deleted", "--raw"}, {"--memo"});
  if (!a.bad.empty()) return Usage("dump", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("dump", "one table expected");
  const std::string& path = a.positional[0];
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, false, t);
  if (s != status::kOk) return Fail(path, s);
  std::unique_ptr<MemoFile> memo;
  // The memo file is opened only if a field needs it, so a table without memo fields can be dumped
  // with no memo file beside it. A --memo given for such a table has no effect.
  if (t->has_memo_fields()) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    s = OpenMemo(mp, false, memo);
    if (s != status::kOk) return Fail(mp, s);
  }
  const bool deleted = a.Has("--deleted"), raw = a.Has("--raw");
  // Collects the output so that it is written in large pieces. The header line goes through the
  // same buffer and therefore comes out first.
  std::string out;
  if (deleted) out += "DELETED,";
  for (std::size_t i = 0; i < t->fields().size(); ++i)
    out += (i ? "," : "") + CsvField(t->fields()[i].name);
  out += "\n";
  int memo_failures = 0;
  std::string text;
  // The record arrives with its deletion flag as byte 0, and field offsets count from that byte,
  // so they can be used on rec directly.
  s = ForEachRecord(*t, [&](std::uint32_t n, std::string_view rec) {
    if (rec[0] == '*' && !deleted) return;
    // Marks where this record's line begins in the buffer, for the empty-line test after the
    // fields.
    const std::size_t line_start = out.size();
    if (deleted) out += rec[0] == '*' ? "Y," : "N,";
    for (std::size_t i = 0; i < t->fields().size(); ++i) {
      const DbfField& f = t->fields()[i];
      std::string_view v = rec.substr(f.offset, f.length);
      if (i) out += ",";
      std::uint32_t block = 0;
      // The block number is usable only if ParseListNumber accepts the field's text. A memo field
      // it rejects falls to the next branch and comes out empty, with no error.
      if (f.type == 'M' && memo && ParseListNumber(v, block)) {
        Status ms = memo->Read(block, text);
        if (ms != status::kOk) {
          std::cerr << "dbtool: record " << n << " field " << f.name << ": memo " << block << ": "
                    << StatusText(ms) << "\n";
          ++memo_failures;
          // The text buffer is shared by all records, so it is cleared here to keep an earlier
          // memo from being written under this record. The dump goes on, and the failure shows in
          // the exit code.
          text.clear();
        }
        out += CsvField(text);
      } else if (f.type == 'M') {
        out += "";
      } else {
        out += CsvField(raw ? std::string(v) : Trimmed(v));
      }
    }
    // A record that is one empty field is written as "", so that it is not an empty line, which
    // a reader skips.
    if (out.size() == line_start) out += "\"\"";
    out += "\n";
    // Tested only after a full line, so emptying the buffer cannot upset the line start, which is
    // taken afresh for the next record.
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  });
  // Written before the status is looked at, so that the records read before a failure still reach
  // stdout.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (s != status::kOk) return Fail(path, s);
  return memo_failures ? kExitFault : kExitOk;
}

// check

int Check(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {"--memo"});
  if (!a.bad.empty()) return Usage("check", "unknown option " + a.bad);
  if (a.positional.empty()) return Usage("check", "a table expected");
  const std::string& path = a.positional[0];
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, false, t);
  // Without the table there is nothing to compare the other files with, so this is the one open
  // failure that ends the check at once.
  if (s != status::kOk) {
    std::cout << path << ": cannot be opened: " << StatusText(s) << "\n";
    return kExitFault;
  }
  std::vector<std::string> faults;
  std::unique_ptr<MemoFile> memo;
  // Unlike Dump, this opens a memo file named by --memo even if the table has no memo fields. A
  // memo file that cannot be opened becomes a fault in the list, and the table and indexes are
  // still checked.
  if (t->has_memo_fields() || a.Has("--memo")) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    s = OpenMemo(mp, false, memo);
    if (s != status::kOk)
      faults.push_back(mp + ": cannot be opened: " + std::string(StatusText(s)));
  }
  // The first list owns the open indexes and the second holds plain pointers to them for
  // CheckTable. Both must live until the report is done, and the pointer must be taken before
  // ownership moves, as ix is null afterwards.
  std::vector<std::unique_ptr<NdxIndex>> owned;
  std::vector<NamedIndex> indexes;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    std::unique_ptr<NdxIndex> ix;
    s = OpenIndex(a.positional[i], false, ix);
    if (s != status::kOk) {
      faults.push_back(a.positional[i] + ": cannot be opened: " + std::string(StatusText(s)));
      continue;
    }
    indexes.push_back({a.positional[i], ix.get()});
    owned.push_back(std::move(ix));
  }
  std::vector<std::string> table_faults;
  // The memo pointer is null when no memo file was wanted or it could not be opened. Indexes that
  // failed to open are left out of the list and are already recorded as faults.
  s = CheckTable(*t, memo.get(), indexes, table_faults);
  // A read failure goes ahead of the faults CheckTable had collected, which are still listed.
  if (s != status::kOk) faults.push_back(path + ": cannot be read: " + std::string(StatusText(s)));
  for (auto& f : table_faults) faults.push_back(std::move(f));
  for (const auto& f : faults) std::cout << f << "\n";
  // Open failures were added to the same list, so the "no faults" line appears only if every named
  // file could be opened and checked.
  if (faults.empty()) {
    std::cout << path << ": " << t->record_count() << " records";
    for (const auto& ni : indexes) std::cout << ", " << ni.name;
    std::cout << ": no faults\n";
    return kExitOk;
  }
  std::cout << faults.size() << (faults.size() == 1 ? " fault\n" : " faults\n");
  return kExitFault;
}

// reindex

int Reindex(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("reindex", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("reindex", "a table and at least one index expected");
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(a.positional[0], true, t);
  // Building the indexes only reads the table, so a table that may not be written is opened again
  // for reading. Only the mending below is then left out.
  if (s == status::kReadOnly) s = OpenTable(a.positional[0], false, t);
  if (s != status::kOk) return Fail(a.positional[0], s);
  if (t->writable()) {
    // What an append that did not finish left after the last record goes first.
    bool mended = false;
    // Done before any index is built, so that the indexes are made from the table in its mended
    // state. A failure here stops the command with the indexes untouched.
    s = t->MendTail(mended);
    if (s != status::kOk) return Fail(a.positional[0], s);
    if (mended)
      std::cout << a.positional[0] << ": end of the file mended after " << t->record_count()
                << " records\n";
  }
  // The indexes are rebuilt one after the other. A failure ends the command, leaving those already
  // done rebuilt and the later ones as they were.
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    std::unique_ptr<NdxIndex> ix;
    s = OpenIndex(a.positional[i], true, ix);
    if (s != status::kOk) return Fail(a.positional[i], s);
    std::uint32_t entries = 0;
    s = ReindexTable(*t, *ix, entries);
    // Reported apart so that the message can show the expression, which is stored in the index and
    // was not typed on the command line.
    if (s == status::kBadField)
      return Fail(a.positional[i] + ": key expression \"" + ix->expression() + "\"", s);
    if (s != status::kOk) return Fail(a.positional[i], s);
    std::cout << a.positional[i] << ": " << entries << " entries\n";
  }
  return kExitOk;
}

// create

Status CreateFile(const std::string& path, bool force, std::unique_ptr<File>& f) {
  // The duplicate status stands for a file that exists already, and CreateFailed turns it into the
  // hint about --force. Any other status comes from opening the file.
  if (!force && Exists(path)) return status::kDuplicateEntry;
  return OpenPosixFile(path, true, true, f);
}

int CreateFailed(const std::string& path, Status s) {
  if (s == status::kDuplicateEntry) {
    std::cerr << "dbtool: " << path << ": exists already (--force to overwrite)\n";
    return kExitFault;
  }
  return Fail(path, s);
}

int Create(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--force"}, {"--memo"});
  if (!a.bad.empty()) return Usage("create", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("create", "a table and at least one field expected");
  std::vector<DbfField> fields;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& field_text = a.positional[i];
    DbfField f;
    std::vector<std::string> parts;
    // Splits at the colons: PARTNO:C:9 gives three parts and NOTES:M gives two. The number of
    // parts is then matched against the type, so a text field without a width and a memo field
    // with one are both refused.
    std::stringstream ss(field_text);
    for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
    if (parts.size() < 2 || parts[1].size() != 1) return Usage("create", "bad field " + field_text);
    f.name = parts[0];
    // The type letter may be typed in either case and is stored as a capital.
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (f.type == 'M' && parts.size() == 2) {
      // A memo field holds no text of its own, only the number of its block in the memo file,
      // written in ten characters. The width is therefore fixed and not asked for.
      f.length = 10;
    } else if (f.type == 'C' && parts.size() == 3) {
      try {
        // Throws for text that is no number and for one too large for an int, and both end as
        // wrong usage. Whether the width lies within 1 to 254 is left to the trial creation below.
        f.length = std::stoi(parts[2]);
      } catch (...) {
        return Usage("create", "bad width in " + field_text);
      }
    } else {
      return Usage("create", "bad field " + field_text + " (NAME:C:WIDTH or NAME:M)");
    }
    fields.push_back(f);
  }
  const std::string& path = a.positional[0];
  std::unique_ptr<File> f;
  {
    // Creating the table in memory first applies the same rules as the real creation. Without this
    // step a bad field could be found only after --force had let an existing table be overwritten.
    MemFile probe;  // field rules checked before any file is touched
    Status s = DbfTable::Create(probe, fields, DbfTable::Today());
    if (s != status::kOk) {
      std::cerr << "dbtool: fields: names of 1-10 letters, digits or '_', unique; C widths 1-254\n";
      return kExitUsage;
    }
  }
  Status s = CreateFile(path, a.Has("--force"), f);
  if (s != status::kOk) return CreateFailed(path, s);
  s = DbfTable::Create(*f, fields, DbfTable::Today());
  if (s != status::kOk) return Fail(path, s);
  bool memo = false;
  for (auto& fd : fields) memo |= fd.type == 'M';
  // The memo file follows the same --force rule as the table, and is made only if at least one
  // field is a memo.
  if (memo) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    std::unique_ptr<File> mf;
    s = CreateFile(mp, a.Has("--force"), mf);
    if (s != status::kOk) return CreateFailed(mp, s);
    s = MemoFile::Create(*mf);
    if (s != status::kOk) return Fail(mp, s);
  }
  return kExitOk;
}

int CreateIndex(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--unique", "--force"}, {"--key", "--length", "--table"});
  if (!a.bad.empty()) return Usage("create-index", "unknown option " + a.bad);
  if (a.positional.size() != 1 || !a.Has("--key"))
    return Usage("create-index", "an index and --key expected");
  // The normalized text is what is both checked against the table and stored in the index, so the
  // two cannot differ.
  const std::string expr = KeyExpression::Normalize(a.Get("--key"));
  int length = 0;
  // With a table the expression is checked against its fields and the key length follows from
  // their widths: fields of 10, 2 and 5 characters give 17. Without one the expression is stored
  // with no such check.
  if (a.Has("--table")) {
    std::unique_ptr<DbfTable> t;
    Status s = OpenTable(a.Get("--table"), false, t);
    if (s != status::kOk) return Fail(a.Get("--table"), s);
    KeyExpression ke;
    if (KeyExpression::Parse(expr, *t, ke) != status::kOk)
      return Usage("create-index", "the key expression names no field of the table");
    length = ke.natural_length();
  }
  // Read after the table so that a length given by hand replaces the computed one. The table then
  // still serves to check the expression.
  if (a.Has("--length")) {
    try {
      length = std::stoi(a.Get("--length"));
    } catch (...) {
      return Usage("create-index", "bad --length");
    }
  }
  // The length is still 0 if neither option was given, so that case is caught here too. The test
  // stands before CreateFile, so a bad length neither makes nor overwrites a file.
  if (length < 1 || length > kNdxMaxKeyLength)
    return Usage("create-index", "key length 1 to 100 expected (--length, or --table)");
  std::unique_ptr<File> f;
  Status s = CreateFile(a.positional[0], a.Has("--force"), f);
  if (s != status::kOk) return CreateFailed(a.positional[0], s);
  s = NdxIndex::Create(*f, expr, length, a.Has("--unique"));
  if (s != status::kOk) return Fail(a.positional[0], s);
  return kExitOk;
}

// The option list names only --force, and the file name is used as typed, with no extension added.
int CreateMemo(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--force"}, {});
  if (!a.bad.empty()) return Usage("create-memo", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("create-memo", "one memo file expected");
  std::unique_ptr<File> f;
  Status s = CreateFile(a.positional[0], a.Has("--force"), f);
  if (s != status::kOk) return CreateFailed(a.positional[0], s);
  s = MemoFile::Create(*f);
  return s == status::kOk ? kExitOk : Fail(a.positional[0], s);
}

// load

// Splits CSV text into rows of fields (RFC 4180). Returns false on an unclosed quote.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows,
              std::vector<int>& lines) {
  // The two output lists grow together: lines[r] is the line on which rows[r] begins, which Load
  // names in its error messages.
  std::vector<std::string> row;
  std::string field;
  // The second flag records that the current row has started even if its field is still empty. It
  // tells "A," with its empty last column from the end of the row before, and keeps a blank line
  // from becoming a row.
  bool quoted = false, any = false;
  int line = 1, row_line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes in a row inside a quoted field stand for one, and the second is skipped so
        // that it does not close the field. The bound is tested first, since the quote may be the
        // last character.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      // Makes a line of just "" a row with one empty field, which is how Dump writes such a
      // record.
      any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      // After a move the content of a string is unspecified, so it must be cleared before the next
      // field is collected.
      field.clear();
      any = true;
    } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) {
      continue;  // CR LF ends the row as LF does; so does a CR that ends the file
    } else if (c == '\n') {
      // Blank lines are dropped without a row, but the line count below still moves on, so later
      // messages name the right line.
      if (any || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
        lines.push_back(row_line);
      }
      row.clear();
      field.clear();
      any = false;
      row_line = ++line;
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) return false;
  // Adds a last row that has no line break after it. If the text ends with one, nothing is pending
  // here and no extra row appears.
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
    lines.push_back(row_line);
  }
  return true;
}

int Load(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--header"}, {"--memo"});
  if (!a.bad.empty()) return Usage("load", "unknown option " + a.bad);
  if (a.positional.size() != 2) return Usage("load", "a table and a CSV file expected");
  const std::string& path = a.positional[0];
  // Binary mode keeps the bytes as they are on every platform, so that line ends are handled by
  // ParseCsv alone.
  std::ifstream in(a.positional[1], std::ios::binary);
  if (!in) {
    std::cerr << "dbtool: " << a.positional[1] << ": cannot be read\n";
    return kExitFault;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  // The CSV is read and split before the table is opened for writing, so a malformed file ends the
  // command without touching the table. An empty file gives no rows and loads nothing.
  if (!ParseCsv(buf.str(), rows, lines)) {
    std::cerr << "dbtool: " << a.positional[1] << ": unclosed quote\n";
    return kExitFault;
  }
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, true, t);
  if (s != status::kOk) return Fail(path, s);
  std::unique_ptr<MemoFile> memo;
  if (t->has_memo_fields()) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    s = OpenMemo(mp, true, memo);
    if (s != status::kOk) return Fail(mp, s);
  }
  const auto& fields = t->fields();
  // Every row is checked before anything is written.
  const std::size_t first = a.Has("--header") ? 1 : 0;
  // Appended records are not taken back, so a bad row found halfway would leave part of the file
  // loaded, and a second try would add those rows twice.
  for (std::size_t r = first; r < rows.size(); ++r) {
    if (rows[r].size() != fields.size()) {
      std::cerr << "dbtool: " << a.positional[1] << " line " << lines[r] << ": " << rows[r].size()
                << " columns, the table has " << fields.size() << " fields\n";
      return kExitFault;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The size is counted in bytes, as the field is. Memo columns are exempt because their text
      // goes to the memo file and only a block number goes into the record.
      if (fields[i].type != 'M' && rows[r][i].size() > static_cast<std::size_t>(fields[i].length)) {
        std::cerr << "dbtool: " << a.positional[1] << " line " << lines[r] << ": \"" << rows[r][i]
                  << "\" is longer than field " << fields[i].name << " (" << fields[i].length
                  << ")\n";
        return kExitFault;
      }
      // Character 26 marks the end of a memo text in dBASE III, so one inside the text would cut
      // it short when it is read back.
      if (fields[i].type == 'M' && rows[r][i].find('\x1A') != std::string::npos) {
        std::cerr << "dbtool: " << a.positional[1] << " line " << lines[r]
                  << ": memo text holds character 26\n";
        return kExitFault;
      }
    }
  }
  const DbfDate today = DbfTable::Today();
  std::uint32_t loaded = 0;
  for (std::size_t r = first; r < rows.size(); ++r) {
    // Starting from blanks does two things: byte 0 stays blank, which marks the record as not
    // deleted, and short texts are padded. "AB" in a field of 9 at offset 1 fills bytes 1 and 2
    // and leaves 3 to 9 blank.
    std::string rec(static_cast<std::size_t>(t->record_length()), ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = rows[r][i];
      if (fields[i].type == 'M') {
        // Leaves the block number blank, which stands for no memo, and adds nothing to the memo
        // file.
        if (v.empty()) continue;
        std::uint32_t block = 0;
        // The memo text must be appended first, because the record stores the block number that
        // this call returns. A failure here stops before the record that would point to the text
        // is added.
        s = memo->Append(v, block);
        if (s != status::kOk) return Fail(MemoNameFor(path), s);
        v = MemoListNumber(block);
      }
      // Replaces as many bytes as it puts in, so the record keeps its length. This relies on the
      // width check above: a longer text would run into the next field.
      rec.replace(fields[i].offset, v.size(), v);
    }
    std::uint32_t n = 0;
    s = t->AppendRecord(rec, today, n);
    if (s != status::kOk) return Fail(path, s);
    ++loaded;
  }
  // The pointer is tested first because it is null for a table without memo fields. The memo file
  // is synced before the table, whose new records refer to it, and success is reported only after
  // both.
  if (memo && (s = memo->Sync()) != status::kOk) return Fail(MemoNameFor(path), s);
  if ((s = t->Sync()) != status::kOk) return Fail(path, s);
  std::cout << path << ": " << loaded << " records loaded\n";
  return kExitOk;
}

// The handler gets the whole command line, program name and command included, which is why the
// commands start parsing at index 2.
struct Command {
  const char* name;
  int (*run)(int, char**);
};
// Adding a command takes an entry here and one of the same name in kCommandHelp; the two usage
// texts above list the commands by hand.
const Command kCommands[] = {{"info", Info},
                             {"dump", Dump},
                             {"check", Check},
                             {"reindex", Reindex},
                             {"create", Create},
                             {"create-index", CreateIndex},
                             {"create-memo", CreateMemo},
                             {"load", Load}};

}  // namespace

int main(int argc, char** argv) {
  // A missing command is wrong usage and goes to stderr, whereas help that was asked for goes to
  // stdout and exits with 0.
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::cout << kHelp;
    return kExitOk;
  }
  if (first == "--version") {
    std::cout << "dbtool " << HV_VERSION << "\n";
    return kExitOk;
  }
  for (const Command& c : kCommands) {
    if (first != c.name) continue;
    // Looks through all the arguments before the command runs, so a --help anywhere after the
    // command prints its text and no file is opened or created. It wins even where the word would
    // have been an option's value.
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
        for (const auto& h : kCommandHelp)
          if (std::strcmp(h.name, c.name) == 0) std::cout << h.text;
        return kExitOk;
      }
    return c.run(argc, argv);
  }
  // Reached only if no table entry matched. Names are compared exactly, so a command typed in
  // capitals or shortened ends here.
  std::cerr << "dbtool: unknown command or option " << first << "\n" << kUsage;
  return kExitUsage;
}
