# Writes single_include/numeric_vector, the library as one file to copy: the
# public header with each internal header put in place of the first #include
# that names it, once, and every later #include of it left out, as the
# preprocessor would read them. The license follows the header's own opening
# comment.
#
#     cmake -P cmake/amalgamate.cmake                    regenerates it
#     cmake -DOUTPUT=<file> -P cmake/amalgamate.cmake    writes <file> instead
cmake_minimum_required(VERSION 3.16)

get_filename_component(root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(include_dir ${root}/include)
if(NOT OUTPUT)
    set(OUTPUT ${root}/single_include/numeric_vector)
endif()

# Sets <result> to the text of <file> with its quoted includes expanded.
# Files already put in place are recorded in the global property
# numeric_vector_inlined.
function(expand file result)
    file(READ ${file} rest)
    file(RELATIVE_PATH name ${include_dir} ${file})
    get_filename_component(directory ${file} DIRECTORY)
    set(done "")
    # A quoted include, and the line end before it.
    set(include_line "(^|\n)#[ \t]*include[ \t]*\"([^\"]+)\"[^\n]*")
    while(rest MATCHES "${include_line}")
        set(included ${CMAKE_MATCH_2})
        string(FIND "${rest}" "${CMAKE_MATCH_0}" at)
        string(LENGTH "${CMAKE_MATCH_0}" length)
        string(SUBSTRING "${rest}" 0 ${at} before)
        math(EXPR after "${at} + ${length}")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        if(CMAKE_MATCH_1 STREQUAL "\n")
            string(APPEND before "\n")
        endif()
        string(APPEND done "${before}")

        get_filename_component(path ${directory}/${included} ABSOLUTE)
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "${name}: \"${included}\" not found")
        endif()
        get_property(inlined GLOBAL PROPERTY numeric_vector_inlined)
        if(path IN_LIST inlined)
            # The line goes, with its line end.
            string(REGEX REPLACE "^\n" "" rest "${rest}")
        else()
            # Put in place under a condition other than the include guard, the
            # file would be missing where the condition fails and a later
            # include, left out, expected it. A condition whose one branch
            # only stops the build (#error, as before C++17) counts for none:
            # its #else holds the rest of the file, later includes too.
            string(REGEX MATCHALL "(^|\n)#[ \t]*if" opened "${done}")
            string(REGEX MATCHALL "(^|\n)#[ \t]*endif" closed "${done}")
            string(REGEX MATCHALL "(^|\n)#[ \t]*if[^\n]*\n#[ \t]*error[^\n]*\n#[ \t]*else"
                stopping "${done}")
            list(LENGTH opened opened)
            list(LENGTH closed closed)
            list(LENGTH stopping stopping)
            math(EXPR depth "${opened} - ${closed} - ${stopping}")
            if(depth GREATER 1)
                message(FATAL_ERROR "${name}: \"${included}\" is first included under a "
                    "condition; include it unconditionally, or teach cmake/amalgamate.cmake "
                    "conditions")
            endif()
            set_property(GLOBAL APPEND PROPERTY numeric_vector_inlined ${path})
            expand(${path} text)
            file(RELATIVE_PATH included_name ${include_dir} ${path})
            string(REGEX REPLACE "\n$" "" text "${text}")
            if(NOT done MATCHES "\n\n$")
                string(APPEND done "\n")
            endif()
            string(APPEND done "// ${included_name}\n\n${text}")
        endif()
    endwhile()
    set(${result} "${done}${rest}" PARENT_SCOPE)
endfunction()

set_property(GLOBAL PROPERTY numeric_vector_inlined "")
expand(${include_dir}/numeric_vector text)

# The license and a word on where the file comes from, after the opening
# comment.
if(NOT text MATCHES "^(//[^\n]*\n)+")
    message(FATAL_ERROR "include/numeric_vector does not open with a comment")
endif()
set(opening "${CMAKE_MATCH_0}")
string(LENGTH "${opening}" opening_length)
string(SUBSTRING "${text}" ${opening_length} -1 body)
file(READ ${root}/LICENSE license)
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REGEX REPLACE "\n([^\n])" "\n// \\1" license "// ${license}")
string(REGEX REPLACE "\n\n" "\n//\n" license "${license}")
string(REGEX REPLACE "\n\n" "\n//\n" license "${license}")
set(note "//\n// The library as one file: include/numeric_vector with the files of\n")
string(APPEND note "// include/numeric_vector_detail/ put in place, generated from them by\n")
string(APPEND note "// `cmake -P cmake/amalgamate.cmake`; change those, not this.\n//\n")
file(WRITE ${OUTPUT} "${opening}${note}${license}\n${body}")
