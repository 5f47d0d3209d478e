#pragma once

/*
    Debian's fst headers describe the VST2 interface for JUCE's VST hosting, with one layout
    that differs from what JUCE was written against: fst declares a speaker arrangement's
    speakers as a flexible array, while JUCE sizes the arrangements it hands to a plug-in for
    eight speakers held inline (and only adds room beyond eight). With fst's layout JUCE
    allocates 8 bytes and writes the speaker entries past them: every VST2 instrument loaded
    corrupts the heap.

    The two header names JUCE includes (pluginterfaces/vst2.x/aeffect.h and aeffectx.h) lead
    here first: fst is included with its arrangement renamed out of the way, and the
    arrangement is declared with its eight inline speakers. Each speaker entry is the same
    112 bytes in both layouts, so what plug-ins read and write is unchanged.
*/

#define FST2VST 1

#define fstSpeakerArrangement_ kelvara_fstSpeakerArrangement_flexible_
#define t_fstSpeakerArrangement kelvara_t_fstSpeakerArrangement_flexible
#define VstSpeakerArrangement kelvara_VstSpeakerArrangement_flexible
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef t_fstSpeakerArrangement
#undef fstSpeakerArrangement_

#ifndef KELVARA_FST_SPEAKER_ARRANGEMENT
#define KELVARA_FST_SPEAKER_ARRANGEMENT 1

typedef struct fstSpeakerArrangement_
{
    int type;
    int numChannels;
    t_fstSpeakerProperties speakers[8];
} t_fstSpeakerArrangement;

typedef t_fstSpeakerArrangement VstSpeakerArrangement;

static_assert (sizeof (t_fstSpeakerProperties) == 112, "a VST2 speaker entry is 112 bytes");
#endif
