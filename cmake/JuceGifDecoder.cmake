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

include(${CMAKE_CURRENT_LIST_DIR}/JucePatchedModule.cmake)

function(kelvara_use_checked_juce_gif_decoder)
    kelvara_copy_juce_module(juce_graphics patched_module)
    set(gif_file "${patched_module}/image_formats/juce_GIFLoader.cpp")
    file(READ "${gif_file}" text)

    # The decoder's source has Windows line ends; the copy gets plain ones.
    string(REPLACE "\r" "" text "${text}")
    set(eol "\n")
    set(indent "            ")

    kelvara_replace_checked(text
        "${indent}buffer[0] = buffer [lastByteIndex - 2];${eol}${indent}buffer[1] = buffer [lastByteIndex - 1];${eol}${eol}${indent}const int n = readDataBlock (buffer + 2);${eol}"
        "${indent}if (lastByteIndex >= 2)${eol}${indent}{${eol}${indent}    buffer[0] = buffer [lastByteIndex - 2];${eol}${indent}    buffer[1] = buffer [lastByteIndex - 1];${eol}${indent}}${eol}${eol}${indent}const int n = jmax (0, readDataBlock (buffer + 2));${eol}"
        1 "juce_graphics differs from JUCE 7.0.5: cannot mend its GIF decoder")

    file(WRITE "${gif_file}" "${text}")

    kelvara_build_juce_module_from_copy(juce_graphics)

    # The tests compile the mended decoder once more with every array index checked.
    set(KELVARA_PATCHED_GIF_DECODER "${gif_file}" PARENT_SCOPE)
endfunction()
