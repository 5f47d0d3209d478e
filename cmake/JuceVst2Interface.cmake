# JUCE's VST2 hosting includes the VST2 interface as pluginterfaces/vst2.x/aeffect.h and aeffectx.h.
# Debian's fst headers provide it, with one layout that corrupts the heap under JUCE
# (juce-vst2-interface/FstSpeakerArrangement.h tells how). The two names lead to
# juce-vst2-interface/ first, which includes fst with that layout mended.
#
# The folder lies here, beside the build's other mends of what JUCE compiles with, and not among the
# program's sources: the core library compiles JUCE's hosting code, and no include folder of the
# core may lead into the instrument stage, which the Midi Effect never links.

function(kelvara_use_mended_vst2_interface target)
    target_include_directories(${target} BEFORE PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-vst2-interface)
endfunction()
