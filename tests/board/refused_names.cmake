# Compiles refused_names.cpp once per case: case 0 must compile, each other must be refused
# with its reason in the compiler's message.
#   cmake -DCXX=COMPILER -DSOURCE=refused_names.cpp -DINCLUDE=DIR -P refused_names.cmake
set(reason_1 "not a trace channel")
set(reason_2 "not a faultable call of this part")
set(reason_3 "a call is listed twice")
set(failures "")
foreach(case RANGE 0 3)
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DCASE=${case} -I${INCLUDE} ${SOURCE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(case EQUAL 0)
    if(NOT rc EQUAL 0)
      string(APPEND failures "case 0 does not compile:\n${err}\n")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "case ${case} compiles; it should be refused: ${reason_${case}}\n")
  elseif(NOT err MATCHES "${reason_${case}}")
    string(APPEND failures "case ${case} is refused, but not because '${reason_${case}}':\n${err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
