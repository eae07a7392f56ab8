# The machine's own built-ins, the debug log and the script text files. Joins the script
# machine's sources; until the machine library takes VM_SOURCES it builds on its own.
set(MACHINE_BUILTINS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/debug_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_file_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_text_file.cpp)
list(APPEND VM_SOURCES ${MACHINE_BUILTINS_SOURCES})
list(APPEND VM_DEPENDS sorven_common sorven_platform)

sorven_library(sorven_machine_builtins
  SOURCES ${MACHINE_BUILTINS_SOURCES}
  DEPENDS sorven_common sorven_platform)
