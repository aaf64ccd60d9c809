# Writes a manual page from a program's --help text.
#   cmake -DEXE=<program> -DNAME=<name> -DVERSION=<v> -DOUT=<file.1> -P help2man.cmake
# The first line of --help is "name - summary"; the rest is kept as it stands, in a no-fill block, so
# that screen pictures and key tables keep their columns.
execute_process(COMMAND ${EXE} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --help failed")
endif()
string(FIND "${help}" "\n" eol)
string(SUBSTRING "${help}" 0 ${eol} first)
math(EXPR body_start "${eol} + 1")
string(SUBSTRING "${help}" ${body_start} -1 body)
string(FIND "${first}" " - " dash)
math(EXPR summary_start "${dash} + 3")
string(SUBSTRING "${first}" ${summary_start} -1 summary)
# roff: a backslash is written as \e, and a line that begins with "." or "'" is protected.
string(REPLACE "\\" "\\e" body "${body}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" body "${body}")
string(TOUPPER "${NAME}" upper)
file(WRITE ${OUT} ".TH ${upper} 1 \"\" \"haldravek ${VERSION}\" \"Haldravek engine utilities\"\n"
     ".SH NAME\n${NAME} \\- ${summary}\n.SH DESCRIPTION\n.nf\n${body}\n.fi\n"
     ".SH SEE ALSO\nhaldravek(1), engcalc(1), camreg(1), comprat(1), dbtool(1)\n")
