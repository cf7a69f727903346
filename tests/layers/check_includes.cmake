# Checks the platform's layers by what each file includes, against the table in
# platform/CMakeLists.txt (PLATFORM_LAYERS), and the links each part makes against the same
# table. Fails with one line per break.
#   cmake -DSOURCE_DIR=... -DLINKS=FILE -P check_includes.cmake
# A part may include its own headers and the published headers (PART/include/PART/) of the
# parts the table lets it use. The board, the ground, includes none of the Win32 headers it
# stands under. Tests include published headers only; the programs none at all.
cmake_policy(SET CMP0057 NEW)

# Breaks still to mend, each as FILE HEADER: the script names keys and buttons by their
# Win32 names.
set(KNOWN_BREAKS
  "platform/board/script.cpp <winuser.h>")

# The table.
file(STRINGS ${SOURCE_DIR}/platform/CMakeLists.txt rows REGEX "^  \"[a-z]+ *:[a-z ]*\"")
set(parts "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^  \"([a-z]+) *:([a-z ]*)\".*" "\\1" part "${row}")
  string(REGEX REPLACE "^  \"([a-z]+) *:([a-z ]*)\".*" "\\2" uses "${row}")
  string(STRIP "${uses}" uses)
  string(REPLACE " " ";" uses "${uses}")
  list(APPEND parts ${part})
  set(uses_${part} ${uses})
endforeach()
if(NOT parts)
  message(FATAL_ERROR "no PLATFORM_LAYERS table in platform/CMakeLists.txt")
endif()

set(breaks "")
macro(fail text)
  string(APPEND breaks "  ${text}\n")
endmacro()

# Every part in the table is a folder, and every folder a part.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/platform ${SOURCE_DIR}/platform/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/platform/${folder} AND NOT folder STREQUAL "include" AND NOT folder IN_LIST parts)
    fail("platform/${folder}: not in the table")
  endif()
endforeach()

# Links: what a part links, directly or through another part, the table lets it use.
file(STRINGS ${LINKS} link_rows)
foreach(row IN LISTS link_rows)
  string(REGEX REPLACE "^([a-z]+):.*" "\\1" part "${row}")
  string(REGEX REPLACE "^[a-z]+:(.*)" "\\1" linked "${row}")
  if(NOT part IN_LIST parts)
    fail("platform_${part}: links, but is not in the table")
    continue()
  endif()
  foreach(dep IN LISTS linked)
    if(NOT dep IN_LIST uses_${part})
      fail("platform_${part} links platform_${dep}, which the table does not let it use")
    endif()
  endforeach()
endforeach()

# The headers a file includes by part: "PART/..." lines.
function(part_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/[^\"]+\"")
  set(found "")
  get_filename_component(dir ${file} DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT EXISTS ${dir}/${header})  # a file beside it is its own
      list(APPEND found ${header})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The platform's parts.
file(GLOB win32_headers RELATIVE ${SOURCE_DIR}/platform/include ${SOURCE_DIR}/platform/include/*.h)
foreach(part IN LISTS parts)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/${part}/*.h ${SOURCE_DIR}/platform/${part}/*.cpp)
  foreach(file IN LISTS files)
    part_includes(${SOURCE_DIR}/${file} headers)
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "/.*" "" to "${header}")
      if(NOT to IN_LIST parts OR to STREQUAL part OR "${file} ${header}" IN_LIST KNOWN_BREAKS)
        continue()
      endif()
      if(NOT to IN_LIST uses_${part})
        fail("${file} includes ${header}: ${part} may not use ${to}")
      elseif(NOT EXISTS ${SOURCE_DIR}/platform/${to}/include/${header})
        fail("${file} includes ${header}: not a header ${to} publishes")
      endif()
    endforeach()
    if(part STREQUAL "board")
      file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+<[^>]+>")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+<([^>]+)>.*" "\\1" header "${line}")
        if(header IN_LIST win32_headers AND NOT "${file} <${header}>" IN_LIST KNOWN_BREAKS)
          fail("${file} includes <${header}>: the board stands under the Win32 headers")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

# Tests and benchmarks: published headers only. The programs: none of the platform's own.
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
     ${SOURCE_DIR}/benchmarks/*.h ${SOURCE_DIR}/benchmarks/*.cpp)
file(GLOB_RECURSE programs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/gpu/*.h ${SOURCE_DIR}/gpu/*.cpp
     ${SOURCE_DIR}/recorder/*.h ${SOURCE_DIR}/recorder/*.cpp ${SOURCE_DIR}/player/*.h ${SOURCE_DIR}/player/*.cpp
     ${SOURCE_DIR}/tvout/*.h ${SOURCE_DIR}/tvout/*.cpp)
foreach(file IN LISTS files programs)
  part_includes(${SOURCE_DIR}/${file} headers)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "/.*" "" to "${header}")
    if(NOT to IN_LIST parts OR EXISTS ${SOURCE_DIR}/tests/${header})
      continue()  # a test folder's own header
    endif()
    if(file IN_LIST programs)
      fail("${file} includes ${header}: a program sees only platform/include")
    elseif(NOT EXISTS ${SOURCE_DIR}/platform/${to}/include/${header})
      fail("${file} includes ${header}: not a header ${to} publishes")
    endif()
  endforeach()
endforeach()

# docs/architecture.md draws the same table: each part's row names what it publishes and
# what it may use.
file(STRINGS ${SOURCE_DIR}/docs/architecture.md doc_rows REGEX "^\\| `[a-z]+/` \\|")
foreach(part IN LISTS parts)
  set(row "")
  foreach(line IN LISTS doc_rows)
    if(line MATCHES "^\\| `${part}/` \\|")
      set(row "${line}")
    endif()
  endforeach()
  if(NOT row)
    fail("docs/architecture.md: no row for ${part}/")
    continue()
  endif()
  string(REGEX REPLACE "^\\| `[a-z]+/` \\| ([^|]*)\\| [^|]*\\|([^|]*)\\|$" "\\1;\\2" cells "${row}")
  list(GET cells 0 published)
  list(GET cells 1 uses)
  string(STRIP "${published}" published)
  string(STRIP "${uses}" uses)
  string(REPLACE " " ";" published "${published}")
  string(REPLACE " " ";" uses "${uses}")
  list(SORT published)
  file(GLOB headers RELATIVE ${SOURCE_DIR}/platform/${part}/include/${part} ${SOURCE_DIR}/platform/${part}/include/${part}/*.h)
  list(SORT headers)
  if(NOT "${published}" STREQUAL "${headers}")
    fail("docs/architecture.md: ${part}/ publishes ${headers}, the page says ${published}")
  endif()
  set(table_uses ${uses_${part}})
  list(SORT uses)
  list(SORT table_uses)
  if(NOT "${uses}" STREQUAL "${table_uses}")
    fail("docs/architecture.md: ${part}/ may use ${table_uses}, the page says ${uses}")
  endif()
endforeach()

if(breaks)
  message(FATAL_ERROR "The layers do not hold:\n${breaks}")
endif()
