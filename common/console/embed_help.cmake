# Writes a C++ source that holds a help text file as a string: cmake -DIN=... -DOUT=... -DNS=... -P
file(READ "${IN}" text)
string(FIND "${text}" ")hvhelp\"" bad)
if(NOT bad EQUAL -1)
  message(FATAL_ERROR "${IN} contains the closing delimiter )hvhelp\"")
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${IN}: do not edit.\n#include <string_view>\n\nnamespace ${NS} {\nextern const std::string_view kHelpText;\nconst std::string_view kHelpText = R\"hvhelp(${text})hvhelp\";\n}  // namespace ${NS}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
