# A text as a CMake list of its lines, for scripts that read files line by
# line. CMake's lists give ";", brackets and the backslash meanings of their
# own, so in the lines stand-ins hold their places (text_lines_semicolon,
# text_lines_open_bracket, text_lines_close_bracket, text_lines_backslash);
# restore_text() puts them back.
set(text_lines_special backslash semicolon open_bracket close_bracket)
set(text_lines_character_backslash "\\")
set(text_lines_character_semicolon ";")
set(text_lines_character_open_bracket "[")
set(text_lines_character_close_bracket "]")
set(text_lines_code 1)
foreach(name IN LISTS text_lines_special)
    string(ASCII ${text_lines_code} text_lines_${name})
    math(EXPR text_lines_code "${text_lines_code} + 1")
endforeach()

# text_to_lines(<text> <result>)
function(text_to_lines text result)
    foreach(name IN LISTS text_lines_special)
        string(REPLACE "${text_lines_character_${name}}" "${text_lines_${name}}" text "${text}")
    endforeach()
    string(REPLACE "\n" ";" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# restore_text(<variable>): the variable's text with the characters back.
function(restore_text variable)
    set(text "${${variable}}")
    foreach(name IN LISTS text_lines_special)
        string(REPLACE "${text_lines_${name}}" "${text_lines_character_${name}}" text "${text}")
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
