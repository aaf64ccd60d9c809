// What the commands of dbtool share: the parsed command line, opening the files a command names,
// and reporting a failure in the words of the dBASE layer. Each command lives in its own source
// file and offers one Run function and its help text; main.cpp dispatches to them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbase/dbf_table.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"

namespace dbtool {

using hv::dbase::Status;

inline constexpr int kExitOk = 0, kExitFault = 1, kExitUsage = 2;

struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::string bad;  // unknown option or one missing its value
  bool Has(std::string_view name) const;
  std::string Get(std::string_view name) const;
};

// Options: flags take no value, valued ones take the next argument (or --name=value).
Args Parse(int argc, char** argv, int first, const std::vector<std::string>& flags,
           const std::vector<std::string>& valued);

// Reports wrong usage of `command` with its help text; returns kExitUsage.
int Usage(const char* command, const std::string& problem);
// Reports a failed operation on `what`; returns kExitFault.
int Fail(const std::string& what, Status s);

bool EndsWithNoCase(std::string_view s, std::string_view suffix);
// TABLE.DBF -> TABLE.DBT, keeping the case of the extension.
std::string MemoNameFor(const std::string& table);
bool Exists(const std::string& path);

Status OpenTable(const std::string& path, bool writable, std::unique_ptr<hv::dbase::DbfTable>& out);
Status OpenMemo(const std::string& path, bool writable, std::unique_ptr<hv::dbase::MemoFile>& out);
Status OpenIndex(const std::string& path, bool writable, std::unique_ptr<hv::dbase::NdxIndex>& out);

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* help;
};

}  // namespace dbtool
