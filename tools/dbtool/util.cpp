#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

#include "dbtool/commands.h"
#include "dbtool/dbtool.h"

namespace dbtool {

using namespace hv::dbase;

bool Args::Has(std::string_view name) const {
  for (auto& [k, v] : options)
    if (k == name) return true;
  return false;
}

std::string Args::Get(std::string_view name) const {
  for (auto& [k, v] : options)
    if (k == name) return v;
  return {};
}

Args Parse(int argc, char** argv, int first, const std::vector<std::string>& flags,
           const std::vector<std::string>& valued) {
  Args a;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name = arg, value;
      const auto eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
      bool is_flag = std::find(flags.begin(), flags.end(), name) != flags.end();
      bool is_valued = std::find(valued.begin(), valued.end(), name) != valued.end();
      if (is_flag && eq == std::string::npos) {
        a.options.emplace_back(name, "");
      } else if (is_valued) {
        if (eq == std::string::npos) {
          if (i + 1 >= argc) {
            a.bad = arg;
            return a;
          }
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

int Usage(const char* command, const std::string& problem) {
  std::cerr << "dbtool: " << problem << "\n";
  if (const Command* c = FindCommand(command)) {
    std::cerr << c->help;
    return kExitUsage;
  }
  std::cerr << kUsage;
  return kExitUsage;
}

int Fail(const std::string& what, Status s) {
  std::cerr << "dbtool: " << what << ": " << StatusText(s) << " (status " << s << ")\n";
  return kExitFault;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

std::string MemoNameFor(const std::string& table) {
  std::string m = table;
  if (EndsWithNoCase(m, ".dbf")) {
    m.back() = m.back() == 'F' ? 'T' : 't';
  } else {
    m += ".DBT";
  }
  return m;
}

bool Exists(const std::string& path) {
  std::ifstream in(path);
  return in.good();
}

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

}  // namespace dbtool
