# A locked file's record overwrites the stub image's last byte, so the built
# stub must end with a zero byte. Appends one when it does not.
file(SIZE "${FILE}" size)
math(EXPR last "${size} - 1")
file(READ "${FILE}" byte OFFSET ${last} LIMIT 1 HEX)
if(NOT byte STREQUAL "00")
  execute_process(COMMAND truncate -s +1 "${FILE}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not pad ${FILE}")
  endif()
endif()
