# tx_glob_sources(<var> <dir>...): the .cpp/.c/.rc files of each folder.
# Folders are globbed so that a new file joins its library without editing
# a shared list; CONFIGURE_DEPENDS re-runs CMake when one appears.
function(tx_glob_sources var)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# The tool is an ANSI program for a Japanese system: its string literals
# are compiled to code page 932 (sources stay UTF-8).
function(tx_ansi_cp932 target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
endfunction()

# tx_ship_stripped(<target>): a deliverable ships without its debug
# information (most of its size); the symbols stay beside it in
# <file>.debug, which the deliverable names in a GNU debug link, where a
# debugger looks for them.
find_program(TX_OBJCOPY NAMES ${TX_TRIPLE}-objcopy objcopy REQUIRED)
function(tx_ship_stripped target)
  set(file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TX_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${TX_OBJCOPY} --strip-all ${file}
    COMMAND ${TX_OBJCOPY} --add-gnu-debuglink=${file}.debug ${file}
    VERBATIM)
endfunction()
