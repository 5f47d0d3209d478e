# JUCE 7.0.5's XEmbedComponent (juce_gui_extra), through which JUCE shows a hosted VST3 plug-in's
# editor on Linux, answers each resize of the embedded window by posting a call to itself
# (MessageManager::callAsync) that holds a plain pointer to it. An editor deleted before that call
# runs leaves it pointing into freed memory: the program crashed when a plug-in's editor grew
# past the main window, which then moves it to a window of its own at once (a new editor; the
# old one is deleted).
#
# This builds juce_gui_extra from a copy of the installed module whose posted call first checks
# that the component still exists. The replacement is checked: a JUCE whose text differs stops
# the configure step instead of building something unpatched.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatchedModule.cmake)

function(kelvara_use_safe_juce_xembed_resize)
    kelvara_copy_juce_module(juce_gui_extra patched_module)
    set(xembed_file "${patched_module}/native/juce_linux_XEmbedComponent.cpp")
    file(READ "${xembed_file}" text)

    kelvara_replace_checked(text
        "MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});"
        "MessageManager::callAsync ([this, safeOwner = Component::SafePointer<Component> (&owner)] { if (safeOwner != nullptr) componentMovedOrResized (owner, true, true); });"
        1 "juce_gui_extra differs from JUCE 7.0.5: cannot mend its XEmbedComponent")

    file(WRITE "${xembed_file}" "${text}")

    kelvara_build_juce_module_from_copy(juce_gui_extra)
endfunction()
