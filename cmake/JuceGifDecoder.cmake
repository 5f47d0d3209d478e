# JUCE 7.0.5's GIF decoder moves the last two bytes of the previous data block to the front of its
# buffer before it reads the next block, also before the first one, when there is no previous
# block: it reads two bytes in front of the buffer (UndefinedBehaviorSanitizer: "index -2 out of
# bounds for type 'juce::uint8[260]'"). On Linux JUCE decodes its dragging-hand and copying mouse
# cursors from GIF data, so every program that makes one of them did this at start. A data block
# cut short (the stream ends inside it) made the same index -1 and let every later code read
# further past the buffer.
#
# This builds juce_graphics from a copy of the installed module whose decoder moves the two bytes
# only after a block has been read, and takes a block cut short as the end of the image data.
# The replacement is checked: a JUCE whose text differs stops the configure step instead of
# building something unpatched.

function(kelvara_replace_once_checked text_var before after)
    string(FIND "${${text_var}}" "${before}" first)
    string(FIND "${${text_var}}" "${before}" last REVERSE)

    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "juce_graphics differs from JUCE 7.0.5: cannot mend its GIF decoder")
    endif()

    string(REPLACE "${before}" "${after}" replaced "${${text_var}}")
    set(${text_var} "${replaced}" PARENT_SCOPE)
endfunction()

function(kelvara_use_checked_juce_gif_decoder)
    get_target_property(module_path juce_graphics INTERFACE_JUCE_MODULE_PATH)
    set(original_module "${module_path}/juce_graphics")
    set(patched_parent "${CMAKE_BINARY_DIR}/juce-patched")
    set(patched_module "${patched_parent}/juce_graphics")
    set(gif_file "${patched_module}/image_formats/juce_GIFLoader.cpp")

    file(REMOVE_RECURSE "${patched_module}")
    file(COPY "${original_module}" DESTINATION "${patched_parent}")
    file(READ "${gif_file}" text)

    # The decoder's source has Windows line ends; the copy gets plain ones.
    string(REPLACE "\r" "" text "${text}")
    set(eol "\n")
    set(indent "            ")

    kelvara_replace_once_checked(text
        "${indent}buffer[0] = buffer [lastByteIndex - 2];${eol}${indent}buffer[1] = buffer [lastByteIndex - 1];${eol}${eol}${indent}const int n = readDataBlock (buffer + 2);${eol}"
        "${indent}if (lastByteIndex >= 2)${eol}${indent}{${eol}${indent}    buffer[0] = buffer [lastByteIndex - 2];${eol}${indent}    buffer[1] = buffer [lastByteIndex - 1];${eol}${indent}}${eol}${eol}${indent}const int n = jmax (0, readDataBlock (buffer + 2));${eol}")

    file(WRITE "${gif_file}" "${text}")

    get_target_property(sources juce_graphics INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${original_module}/" "${patched_module}/")
    set_target_properties(juce_graphics PROPERTIES INTERFACE_SOURCES "${sources}")

    # The tests compile the mended decoder once more with every array index checked.
    set(KELVARA_PATCHED_GIF_DECODER "${gif_file}" PARENT_SCOPE)
endfunction()
