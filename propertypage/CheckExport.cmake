# cmake -DOBJDUMP=... -DFILE=<dll> -DNAME=<export> -P CheckExport.cmake
# Fails unless the DLL's export table names NAME exactly (no decoration).
# -DOPTIONAL=ON: a DLL that has not been built is skipped.
if(OPTIONAL AND NOT EXISTS ${FILE})
  message(STATUS "${FILE} not built; skipped")
  return()
endif()
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${FILE}")
endif()
string(REGEX MATCH "\\[[ 0-9]+\\][^\n]* ${NAME}\n" hit "${out}")
if(NOT hit)
  message(FATAL_ERROR "${FILE} does not export ${NAME}")
endif()
message(STATUS "${FILE} exports ${NAME}")
