# Fails when FILE is larger than MAX_KIB kibibytes.
file(SIZE "${FILE}" size)
math(EXPR limit "${MAX_KIB} * 1024")
if(size GREATER limit)
  math(EXPR kib "(${size} + 1023) / 1024")
  message(FATAL_ERROR "${FILE} is ${kib} KiB, more than ${MAX_KIB} KiB")
endif()
