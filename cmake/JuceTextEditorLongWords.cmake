# JUCE 7.0.5's TextEditor cuts a word longer than its line by laying out the whole rest of the
# word again for every line it fills, on every pass over the text (painting, placing the caret,
# sizing): time that grows with the square of the word's length, minutes for 100 KB without a
# blank. It also counts an atom's letters in 16 bits, so a word of 65536 letters or more lost
# its place in the text.
#
# The patch applied here (patches/juce_TextEditor-long-words.patch) changes only the editor's
# private layout classes, never its header:
# - a run of letters or blanks is held in atoms of at most 64 letters, each knowing where its
#   letters start; the layout puts the atoms of one word together again, so lines break where
#   they did before, and a word is cut at a line's end from those offsets;
# - letters are counted in an int;
# - painting draws and highlights only the atoms in view;
# - a double click reads the text by index from its UTF-32 form.
# Run after kelvara_use_idle_juce_timers, which makes the copy of juce_gui_basics patched here.
# A JUCE whose file differs stops the configure step instead of building something unpatched.

function(kelvara_patch_juce_text_editor)
    set(patch_file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_TextEditor-long-words.patch")
    set(patched_module "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_basics")
    set(editor_file "${patched_module}/widgets/juce_TextEditor.cpp")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")

    find_program(KELVARA_PATCH_PROGRAM patch REQUIRED)

    if(NOT EXISTS "${editor_file}")
        message(FATAL_ERROR "no copy of juce_gui_basics to patch: call kelvara_use_idle_juce_timers first")
    endif()

    # The installed file ends its lines with CR LF; the patch is kept with plain line ends.
    file(READ "${editor_file}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${editor_file}" "${text}")

    execute_process(COMMAND "${KELVARA_PATCH_PROGRAM}" --batch --forward --silent -p1
                            -d "${patched_module}" -i "${patch_file}"
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "juce_TextEditor.cpp differs from JUCE 7.0.5: cannot patch its layout\n${output}")
    endif()
endfunction()
