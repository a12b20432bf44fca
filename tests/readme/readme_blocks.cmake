# readme_blocks(<readme> <directory> <result>): writes each ```cpp block of
# <readme> as a translation unit <directory>/block_<n>.cpp (n from 1, in the
# order of the file) and sets <result> to a list of "<n>:program" or
# "<n>:fragment", one entry a block.
#
# The rule a block follows:
# - a block with `int main` is a whole program and is compiled as it stands;
# - any other block is a fragment: its preprocessor lines (`#define`,
#   `#include`, with their continuation lines) come first, in their order,
#   then the usual includes (<numeric_vector>, <algorithm>, <iostream>,
#   <numeric>, <sstream>, <stdexcept>, <string>, <vector>) and
#   `using numeric_vector::Vector;`, then the block's other lines as the body
#   of `int main()`. A fragment needing a function or type of its own is
#   written as a whole program.
# `#line` directives name the README's lines, so a compiler's message points
# at the block in the README. Every block runs with no input.
include(${CMAKE_CURRENT_LIST_DIR}/../text_lines.cmake)

function(readme_blocks readme directory result)
    file(READ ${readme} text)
    text_to_lines("${text}" lines)

    set(includes "")
    foreach(header numeric_vector algorithm iostream numeric sstream stdexcept string vector)
        string(APPEND includes "#include <${header}>\n")
    endforeach()
    set(source "\"${readme}\"")
    set(blocks "")
    set(count 0)
    set(number 0)
    set(fence "")  # "cpp" inside a C++ block, "other" inside any other
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(fence STREQUAL "")
            if(line MATCHES "^( *)```cpp *$")
                set(fence cpp)
                string(LENGTH "${CMAKE_MATCH_1}" indent)
                math(EXPR first_line "${number} + 1")
                set(whole "#line ${first_line} ${source}\n")
                set(hoisted "")
                set(body "")
                set(hoisted_next 0)
                set(body_next 0)
                set(continued FALSE)
            elseif(line MATCHES "^ *```")
                set(fence other)
            endif()
            continue()
        endif()
        if(NOT line MATCHES "^ *``` *$")
            if(fence STREQUAL "cpp")
                string(SUBSTRING "${line}" ${indent} -1 line)
                string(APPEND whole "${line}\n")
                # A directive and the lines its final backslash continues go
                # before the includes; each run of lines says where it starts.
                if(continued OR line MATCHES "^ *#")
                    if(NOT hoisted_next EQUAL number)
                        string(APPEND hoisted "#line ${number} ${source}\n")
                    endif()
                    string(APPEND hoisted "${line}\n")
                    math(EXPR hoisted_next "${number} + 1")
                    if(line MATCHES "${text_lines_backslash}$")
                        set(continued TRUE)
                    else()
                        set(continued FALSE)
                    endif()
                else()
                    if(NOT body_next EQUAL number)
                        string(APPEND body "#line ${number} ${source}\n")
                    endif()
                    string(APPEND body "${line}\n")
                    math(EXPR body_next "${number} + 1")
                endif()
            endif()
            continue()
        endif()
        # The closing fence.
        if(fence STREQUAL "cpp")
            math(EXPR count "${count} + 1")
            if(whole MATCHES "int +main *\\(")
                set(kind program)
                set(unit "${whole}")
            else()
                set(kind fragment)
                # The lines added here are the generated file's own.
                string(REGEX MATCHALL "\n" hoisted_lines "${hoisted}")
                list(LENGTH hoisted_lines own_line)
                math(EXPR own_line "${own_line} + 2")
                set(unit "${hoisted}#line ${own_line} \"${directory}/block_${count}.cpp\"\n"
                    "${includes}using numeric_vector::Vector${text_lines_semicolon}\n\nint main() {\n${body}}\n")
                string(CONCAT unit ${unit})
            endif()
            restore_text(unit)
            # Written only when changed, so that a README edit elsewhere
            # rebuilds nothing.
            file(WRITE ${directory}/block_${count}.cpp.new "${unit}")
            file(COPY_FILE ${directory}/block_${count}.cpp.new ${directory}/block_${count}.cpp ONLY_IF_DIFFERENT)
            file(REMOVE ${directory}/block_${count}.cpp.new)
            list(APPEND blocks ${count}:${kind})
        endif()
        set(fence "")
    endforeach()
    if(NOT fence STREQUAL "")
        message(FATAL_ERROR "${readme}: a code block is never closed")
    endif()
    set(${result} ${blocks} PARENT_SCOPE)
endfunction()
