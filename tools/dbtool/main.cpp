// dbtool: the command-line tool for the people who keep the dBASE III files of the suite.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "dbtool/commands.h"

namespace dbtool {

// Printed on standard error when the command is left out or unknown; the longer kHelp goes to
// standard output, because there the user asked for it.
const char* const kUsage =
    "Usage: dbtool COMMAND [ARGS]\n"
    "commands: info, dump, schema, check, reindex, repair, create, create-index, create-memo,\n"
    "          load, pack, undelete (dbtool COMMAND --help for each; dbtool --help for all)\n";

const char* const kHelp =
    "dbtool - inspect, check, rebuild, create, dump, load and pack dBASE III files\n"
    "\n"
    "  dbtool info FILE                 header, fields and counts of a file\n"
    "  dbtool dump TABLE.DBF [--format csv|json|jsonl] [--memo text|block]\n"
    "                   [--deleted] [--keep-padding] [--encoding E] [--raw]\n"
    "                                   the records as UTF-8 CSV or JSON on stdout\n"
    "  dbtool schema TABLE.DBF          the fields in the form create takes\n"
    "  dbtool check TABLE.DBF [INDEX.NDX...] [--memo FILE.DBT]\n"
    "                                   every fault found, one a line; exit 1 on any\n"
    "  dbtool reindex TABLE.DBF INDEX.NDX...\n"
    "                                   rebuild indexes from their key expressions\n"
    "  dbtool repair TABLE.DBF          mend a header that does not match the file\n"
    "  dbtool create TABLE.DBF FIELD... | --like OLD.DBF\n"
    "                                   a new, empty table (and its .DBT for memos)\n"
    "  dbtool create-index INDEX.NDX --key EXPR [--length N] [--unique]\n"
    "                        [--table TABLE.DBF]   a new, empty index\n"
    "  dbtool create-memo FILE.DBT      a new, empty memo file\n"
    "  dbtool load TABLE.DBF FILE [INDEX.NDX...] [--format csv|json|jsonl]\n"
    "                                   append the rows, adding them to the indexes\n"
    "  dbtool pack TABLE.DBF [INDEX.NDX...] [--no-backup]\n"
    "                                   remove deleted records and unused memo texts\n"
    "  dbtool undelete TABLE.DBF RECNO... [INDEX.NDX...]\n"
    "                                   take back a deletion\n"
    "\n"
    "Texts are UTF-8 on the CSV and JSON side (--encoding for another, --raw for the\n"
    "stored bytes). Exit status: 0 done, 1 a fault or failure, 2 wrong usage.\n"
    "\n"
    "The manual: man dbtool\n";

namespace {
// FindCommand looks nowhere else, so a command can be run from the command line only when its
// address stands in this table.
const Command* const kCommands[] = {
    &kInfoCommand,       &kDumpCommand,   &kSchemaCommand, &kCheckCommand,
    &kReindexCommand,    &kRepairCommand, &kCreateCommand, &kCreateIndexCommand,
    &kCreateMemoCommand, &kLoadCommand,   &kPackCommand,   &kUndeleteCommand,
};
}  // namespace

// The whole name has to match, case included, so "Load" does not match "load". A null result leads
// main to its unknown-command message.
const Command* FindCommand(std::string_view name) {
  for (const Command* c : kCommands)
    if (name == c->name) return c;
  return nullptr;
}

// What a command wrote through std::cout reached its place, and standard output closes without
// error; otherwise the command failed, whatever it did (a full disk, a closed pipe).
int FinishStandardOutput(int rc) {
  // The order matters: std::cout hands on its text first, then the C buffer is flushed, and only
  // then is the descriptor closed, since text still buffered at that point would be lost.
  std::cout.flush();
  int error = 0;
  // A stream can still be marked as failed when errno is 0; EIO stands in then, so that error
  // stays nonzero and the failure is not taken for success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) error = errno ? errno : EIO;
  // Commands that write through Output have closed it already.
  if (::fcntl(STDOUT_FILENO, F_GETFD) != -1 && ::close(STDOUT_FILENO) != 0 && error == 0)
    error = errno;
  // The command's own status counts only when its output is complete: a load that returned kExitOk
  // but wrote its report to a full disk ends as kExitFault.
  if (error == 0) return rc;
  std::cerr << "dbtool: standard output: not all was written: " << std::strerror(error) << "\n";
  return kExitFault;
}

}  // namespace dbtool

// Picks the command by argv[1] and hands it the whole argument list, so a command reads its own
// arguments from index 2, as Load and Pack do.
int main(int argc, char** argv) {
  using namespace dbtool;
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
  if (const Command* c = FindCommand(first)) {
    // Help is looked for in every later argument before run is called, so "dbtool load T.DBF
    // --help" prints the text and opens no table.
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
        std::cout << c->help;
        return kExitOk;
      }
    const int rc = c->run(argc, argv);
    return FinishStandardOutput(rc);
  }
  // Options cannot come before the command: "dbtool --raw load" ends here, because only argv[1] is
  // looked up.
  std::cerr << "dbtool: unknown command or option " << first << "\n" << kUsage;
  return kExitUsage;
}
