# Checks the manual page of blockdsp-filter against the tool itself: every
# option its --help lists has an entry in the page (a .TP paragraph whose
# tag names it, as \-\-name in roff), and the
# version in the page's .TH line is the one --version prints. With MAN set,
# `man -l` must also render the page without a warning.
#
#   cmake -DTOOL=<blockdsp-filter> -DPAGE=<blockdsp-filter.1> [-DMAN=<man>]
#         -P check_man_page.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var TOOL PAGE)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# matches_without(OUT MATCH LEAD TEXT): in OUT, the matches of MATCH in
# TEXT, each with what LEAD matches at its start removed.
function(matches_without out match lead text)
  string(REGEX MATCHALL "${match}" found "${text}")
  set(result "")
  foreach(item IN LISTS found)
    string(REGEX REPLACE "${lead}" "" item "${item}")
    list(APPEND result "${item}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${TOOL}" --help
  RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE help_err)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${TOOL} --help failed (${status}): ${help_err}")
endif()
execute_process(COMMAND "${TOOL}" --version
  RESULT_VARIABLE status OUTPUT_VARIABLE version_line)
if(NOT status EQUAL 0 OR
   NOT version_line MATCHES "^blockdsp-filter ([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "${TOOL} --version printed '${version_line}'")
endif()
set(version "${CMAKE_MATCH_1}")

# The options: each word of the help that starts with one or two dashes and
# a letter, after a space, a line start or an opening bracket ("--gain DB",
# "[--tail]", "--name=VALUE" gives --name); "band-reject" and "-3 dB" are
# not options.
matches_without(options "(^|[ \t\n[(])--?[A-Za-z][A-Za-z0-9-]*"
                "^[ \t\n[(]" "${help}")
list(REMOVE_DUPLICATES options)
foreach(needed --help --version)
  if(NOT needed IN_LIST options)
    message(FATAL_ERROR "found no ${needed} in the help: the option list "
                        "was not read right (found: ${options})")
  endif()
endforeach()

# The page's option entries: the tag line after each .TP, as plain text
# (font changes and \& dropped, \- as a dash). An option counts only there,
# not where an example or the prose names it.
file(READ "${PAGE}" page)
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")
string(REPLACE "\\&" "" page "${page}")
string(REPLACE "\\-" "-" page "${page}")
matches_without(entries "\n\\.TP\n[^\n]*" "^\n\\.TP\n" "${page}")
set(tags "")
foreach(entry IN LISTS entries)
  string(APPEND tags " ${entry} ")
endforeach()
set(missing "")
foreach(option IN LISTS options)
  if(NOT tags MATCHES "[^A-Za-z0-9-]${option}([^A-Za-z0-9-]|$)")
    list(APPEND missing "${option}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} has no .TP entry for: ${missing}")
endif()

if(NOT page MATCHES "\n\\.TH [^\n]*\"blockdsp ${version}\"")
  message(FATAL_ERROR "${PAGE}: its .TH line does not name blockdsp "
                      "${version}, the version the tool prints")
endif()

if(MAN)
  execute_process(COMMAND "${MAN}" --warnings -l "${PAGE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR
     NOT rendered MATCHES "blockdsp-filter")
    message(FATAL_ERROR "man -l ${PAGE} failed (${status}): ${warnings}")
  endif()
endif()
list(LENGTH options count)
message(STATUS "${count} options, each in the page: ${options}")
