// The commands of dbtool, one source file each.
#pragma once

#include "dbtool/dbtool.h"

namespace dbtool {

extern const char* const kUsage;
// The command of that name; nullptr when there is none.
const Command* FindCommand(std::string_view name);

extern const Command kInfoCommand, kDumpCommand, kCheckCommand, kReindexCommand, kCreateCommand,
    kCreateIndexCommand, kCreateMemoCommand, kLoadCommand, kSchemaCommand, kPackCommand,
    kUndeleteCommand, kRepairCommand;

}  // namespace dbtool
