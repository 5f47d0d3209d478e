/*
 * Checks that MtsEspLibrary loads the first of a list of paths that opens, forwards each call with
 * its arguments to the library's function and returns the library's answers. For any function the
 * library lacks, it acts as if no library were loaded. A note outside 0 to 127, a channel outside
 * -1 to 15 or a frequency that is not finite keeps a call from reaching the library.
 * DoubleControls reads back the calls the libraries at fixturePath ("full") and fixturePath
 * ("partial") record, and a scoped environment variable tests the default search paths.
 */
#include "engine/MtsEspLibrary.h"

#include <gtest/gtest.h>

#include "support/MtsDouble.h"

#include <cstdlib>

/*  The layer over the MTS-ESP master library, tested against a stand-in library built with the
    tests (tests/fixtures/mts_double): one that has every function and records each call, and one
    that lacks most functions. */

namespace
{
    using mtsdouble::fixturePath;
    using mtsdouble::DoubleControls;

    // Each test gets a DoubleControls for the full library; SetUp stops the test when that library
    // can't be found and resets it, so the recorded calls hold only this test's calls.
    class MtsEspLibraryTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (controls.isReady()) << "stand-in library missing: " << fixturePath ("full");
            controls.reset();
        }

        const juce::String path = fixturePath ("full");
        DoubleControls controls { path };
    };

    // Sets an environment variable for its own lifetime, then restores the earlier value or
    // removes the variable if there was none; hadValue tells an empty earlier value apart from an
    // absent one.
    class ScopedEnvironmentVariable
    {
    public:
        ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
        {
            if (const char* previous = std::getenv (name))
            {
                hadValue = true;
                previousValue = previous;
            }

            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedEnvironmentVariable()
        {
            if (hadValue)
                ::setenv (name, previousValue.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        // Only the pointer is kept, so the name given to the constructor must stay valid until the
        // destructor runs.
        const char* name;
        bool hadValue = false;
        juce::String previousValue;
    };
}

// The empty path and the nonexistent file are passed over without ending the search, and
// getLoadedPath reports the path that did open.
TEST_F (MtsEspLibraryTest, LoadsTheFirstPathThatOpens)
{
    MtsEspLibrary library (juce::StringArray { "", "/nonexistent/libMTS.so", path });

    EXPECT_TRUE (library.isLoaded());
    EXPECT_EQ (library.getLoadedPath(), path);
}

TEST_F (MtsEspLibraryTest, EachCallReachesItsFunctionWithItsArguments)
{
    MtsEspLibrary library (juce::StringArray { path });
    controls.setNumClients (3);

    library.registerMaster();
    EXPECT_TRUE (library.canRegisterMaster());
    EXPECT_TRUE (library.hasIpc());
    library.reinitialize();
    library.clearNoteFilter();
    // The frequency is recorded to six decimals, so 261.625565 appears exactly as it was given.
    library.setNoteTuning (261.625565, 60);
    // A channel of -1 is accepted and forwarded unchanged.
    library.filterNote (true, 61, -1);
    library.filterNote (false, 127, 15);
    library.setScaleName ("Werckmeister III");
    EXPECT_EQ (library.getNumClients(), 3);
    library.deregisterMaster();

    const juce::StringArray expected {
        "RegisterMaster",
        "CanRegisterMaster",
        "HasIPC",
        "Reinitialize",
        "ClearNoteFilter",
        "SetNoteTuning 261.625565 60",
        "FilterNote 1 61 -1",
        "FilterNote 0 127 15",
        "SetScaleName Werckmeister III",
        "GetNumClients",
        "DeregisterMaster",
    };
    EXPECT_EQ (controls.calls(), expected);
}

// The answers are the ones set through DoubleControls, and getNumClients returns 0 when no count
// was set.
TEST_F (MtsEspLibraryTest, AnswersComeFromTheLibrary)
{
    MtsEspLibrary library (juce::StringArray { path });
    controls.setCanRegister (false);
    controls.setHasIpc (false);

    EXPECT_FALSE (library.canRegisterMaster());
    EXPECT_FALSE (library.hasIpc());
    EXPECT_EQ (library.getNumClients(), 0);
}

// The name holds a non-ASCII character, which must arrive unchanged, so the layer has to pass the
// name on as UTF-8 bytes.
TEST_F (MtsEspLibraryTest, TheScaleNameIsPassedAsUtf8)
{
    MtsEspLibrary library (juce::StringArray { path });
    const auto name = juce::String::fromUTF8 ("Gamme \xc3\xa0 31 notes");

    library.setScaleName (name);
    EXPECT_EQ (controls.calls(), juce::StringArray { "SetScaleName " + name });
}

// Each call breaks one range: note -1 or 128, a NaN or infinite frequency, note 128, or channel 16
// or -2, and none is recorded. The calls that follow, with note 0, channel 0 and 0 Hz, sit at the
// lower edges and are sent.
TEST_F (MtsEspLibraryTest, NotesChannelsAndFrequenciesOutsideTheProtocolAreNotSent)
{
    MtsEspLibrary library (juce::StringArray { path });

    library.setNoteTuning (440.0, -1);
    library.setNoteTuning (440.0, 128);
    library.setNoteTuning (std::numeric_limits<double>::quiet_NaN(), 69);
    library.setNoteTuning (std::numeric_limits<double>::infinity(), 69);
    library.filterNote (true, 128, 0);
    library.filterNote (true, 0, 16);
    library.filterNote (true, 0, -2);

    EXPECT_TRUE (controls.calls().isEmpty()) << controls.calls().joinIntoString (", ");

    library.setNoteTuning (0.0, 0);
    library.filterNote (true, 0, 0);
    EXPECT_EQ (controls.calls(), (juce::StringArray { "SetNoteTuning 0.000000 0", "FilterNote 1 0 0" }));
}

// No path opens: every call returns without effect, canRegisterMaster answers true, hasIpc answers
// false and getNumClients answers 0.
TEST (MtsEspLibraryWithoutLibrary, EveryCallDoesNothingAndTheAnswersAreTheDefaults)
{
    MtsEspLibrary library (juce::StringArray { "/nonexistent/libMTS.dylib", "/nonexistent/libMTS.so", "" });

    EXPECT_FALSE (library.isLoaded());
    EXPECT_TRUE (library.getLoadedPath().isEmpty());

    library.registerMaster();
    library.reinitialize();
    library.clearNoteFilter();
    library.setNoteTuning (440.0, 69);
    library.filterNote (true, 69, -1);
    library.setScaleName ("nothing");
    library.deregisterMaster();

    EXPECT_TRUE (library.canRegisterMaster());
    EXPECT_FALSE (library.hasIpc());
    EXPECT_EQ (library.getNumClients(), 0);
}

TEST (MtsEspLibraryWithoutLibrary, AnEmptyPathListLoadsNothing)
{
    MtsEspLibrary library (juce::StringArray {});
    EXPECT_FALSE (library.isLoaded());
    EXPECT_TRUE (library.canRegisterMaster());
}

// The controls say canRegister false and hasIpc true, yet the layer answers true and false. So for
// functions the partial library lacks, the answers come from the layer's defaults, not from the
// library.
TEST (MtsEspLibraryWithSomeFunctionsMissing, MissingFunctionsActAsWithoutLibrary)
{
    const auto partial = fixturePath ("partial");
    DoubleControls controls (partial);
    ASSERT_TRUE (controls.isReady()) << "stand-in library missing: " << partial;
    controls.reset();
    controls.setCanRegister (false);
    controls.setHasIpc (true);
    controls.setNumClients (2);

    MtsEspLibrary library (juce::StringArray { partial });
    ASSERT_TRUE (library.isLoaded());

    library.registerMaster();
    library.reinitialize();
    library.clearNoteFilter();
    library.setNoteTuning (440.0, 69);
    library.filterNote (true, 69, -1);
    library.deregisterMaster();
    EXPECT_TRUE (library.canRegisterMaster()) << "a missing question answers yes";
    EXPECT_FALSE (library.hasIpc());

    // The functions that exist still work.
    library.setScaleName ("Partial");
    EXPECT_EQ (library.getNumClients(), 2);
    EXPECT_EQ (controls.calls(), (juce::StringArray { "SetScaleName Partial", "GetNumClients" }));
}

// With the variable set, the default paths are just its value, and a default-constructed library
// loads from it. Set to an empty string, the variable is passed over and the two fixed paths come
// back in this order.
TEST (MtsEspLibrarySearchPaths, TheEnvironmentVariableNamesTheOnlyPath)
{
    const auto path = fixturePath ("full");

    {
        ScopedEnvironmentVariable variable (MtsEspLibrary::libraryPathVariable, path);
        EXPECT_EQ (MtsEspLibrary::getDefaultSearchPaths(), juce::StringArray { path });

        MtsEspLibrary library;
        EXPECT_TRUE (library.isLoaded());
        EXPECT_EQ (library.getLoadedPath(), path);
    }

    {
        ScopedEnvironmentVariable variable (MtsEspLibrary::libraryPathVariable, "");
        EXPECT_EQ (MtsEspLibrary::getDefaultSearchPaths(),
                   (juce::StringArray { "/Library/Application Support/MTS-ESP/libMTS.dylib", "/usr/local/lib/libMTS.so" }));
    }
}
