#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include "model/ModelEnums.h"

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

/*
    How each value type is stored in a tree property and read back.

    Reading is forgiving on purpose: properties come from files the user may have
    edited, so a malformed text reads as the nearest sensible value (clamped
    enumerations, 0 for missing numbers) instead of failing.
*/
template <typename T>
struct TypedValueConverter
{
    static juce::var toVar (const T& value) { return juce::var (value); }
    static T fromVar (const juce::var& value) { return static_cast<T> (value); }
};

template <>
struct TypedValueConverter<float>
{
    static juce::var toVar (float value) { return juce::var ((double) value); }
    static float fromVar (const juce::var& value)
    {
        // A finite double beyond float's range (1e300 in an edited file) has no float value to
        // convert to; it saturates instead. NaN and infinities convert as they are.
        const auto number = static_cast<double> (value);

        if (std::isfinite (number))
            return (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(),
                                         (double) std::numeric_limits<float>::max(), number);

        return (float) number;
    }
};

template <>
struct TypedValueConverter<juce::String>
{
    static juce::var toVar (const juce::String& value) { return juce::var (value); }
    static juce::String fromVar (const juce::var& value) { return value.toString(); }
};

template <>
struct TypedValueConverter<juce::Uuid>
{
    // 32 lowercase hexadecimal digits, no separators; the null uuid is 32 zeros.
    static juce::var toVar (const juce::Uuid& value) { return juce::var (value.toString()); }

    static juce::Uuid fromVar (const juce::var& value)
    {
        // Non-hex characters are skipped and missing bytes stay zero, so a damaged
        // text still yields a usable (if unmatched) uuid instead of a random one.
        juce::uint8 bytes[16] = {};
        int nibbleIndex = 0;

        for (auto c : value.toString())
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

            if (digit < 0)
                continue;

            if (nibbleIndex >= 32)
                break;

            auto& byte = bytes[nibbleIndex / 2];
            byte = (juce::uint8) ((nibbleIndex % 2 == 0) ? (digit << 4) : (byte | digit));
            ++nibbleIndex;
        }

        return juce::Uuid (bytes);
    }
};

template <>
struct TypedValueConverter<juce::Point<int>>
{
    static juce::var toVar (const juce::Point<int>& p) { return juce::var (juce::String (p.x) + " " + juce::String (p.y)); }

    static juce::Point<int> fromVar (const juce::var& value)
    {
        // Split at every blank, so two blanks in a row enclose an empty piece.
        juce::StringArray pieces;
        pieces.addTokens (value.toString(), " ", "");

        auto pieceAsInt = [&pieces] (int index)
        {
            return index < pieces.size() ? std::atoi (pieces[index].toRawUTF8()) : 0;
        };

        return { pieceAsInt (0), pieceAsInt (1) };
    }
};

template <typename Enum, int lowest, int highest>
struct ClampedEnumConverter
{
    static juce::var toVar (Enum value) { return juce::var ((int) value); }
    static Enum fromVar (const juce::var& value) { return (Enum) juce::jlimit (lowest, highest, static_cast<int> (value)); }
};

template <> struct TypedValueConverter<MidiMode>   : ClampedEnumConverter<MidiMode, 0, 2> {};
template <> struct TypedValueConverter<SynthShape> : ClampedEnumConverter<SynthShape, 0, 2> {};

template <>
struct TypedValueConverter<DatabaseType>
{
    static juce::var toVar (DatabaseType value) { return juce::var ((int) value); }
    static DatabaseType fromVar (const juce::var& value)
    {
        return static_cast<int> (value) == 0 ? DatabaseType::User : DatabaseType::Public;
    }
};

template <typename Enum>
struct UncheckedEnumConverter
{
    static juce::var toVar (Enum value) { return juce::var ((int) value); }
    static Enum fromVar (const juce::var& value) { return (Enum) static_cast<int> (value); }
};

template <> struct TypedValueConverter<SynthMode> : UncheckedEnumConverter<SynthMode> {};
template <> struct TypedValueConverter<SnapMode>  : UncheckedEnumConverter<SnapMode> {};

/**
    One typed property of one node of the state tree.

    Reading gives the stored value converted to T (clamped, for numbers given read
    limits), or the default while the property is absent (or the node is invalid);
    the default is returned as given.
    Assignment writes through the undo manager the value was made with (null for
    properties that bypass undo); setValue() writes through another one. As with
    juce::ValueTree, writing the value already stored adds no undo action and
    notifies nobody. Message thread only.
*/
template <typename T>
class TypedValue
{
public:
    TypedValue (juce::ValueTree tree, const juce::Identifier& propertyId, juce::UndoManager* undoManagerToUse, T defaultValueToUse)
        : node (std::move (tree)), id (propertyId), undoManager (undoManagerToUse), defaultValue (std::move (defaultValueToUse))
    {
    }

    T get() const
    {
        if (const auto* stored = node.getPropertyPointer (id))
            return limitRead (TypedValueConverter<T>::fromVar (*stored));

        return defaultValue;
    }

    /** From now on a stored number reads clamped to lowest..highest, for numbers that come from
        files and must stay within what the rest of the system can handle. Numbers only. */
    void limitReadsTo (T lowest, T highest)
    {
        static_assert (std::is_arithmetic_v<T>, "only numbers can be clamped");
        readLimits = std::make_pair (lowest, highest);
    }

    operator T() const { return get(); }

    TypedValue (const TypedValue&) = default;

    TypedValue& operator= (const T& newValue)
    {
        setValue (newValue, undoManager);
        return *this;
    }

    /** Writes the other property's value into this one (through this value's undo manager).
        Without this, `a = b` between two typed values would quietly re-point `a` at b's node. */
    TypedValue& operator= (const TypedValue& other)
    {
        if (this != &other)
            setValue (other.get(), undoManager);

        return *this;
    }

    void setValue (const T& newValue, juce::UndoManager* undoManagerToUse)
    {
        if (node.isValid())
            node.setProperty (id, TypedValueConverter<T>::toVar (newValue), undoManagerToUse);
    }

    /** Removes the property through the value's own undo manager; reading then gives the default. */
    void remove()
    {
        if (node.isValid())
            node.removeProperty (id, undoManager);
    }

    bool isPresent() const { return node.hasProperty (id); }

    bool operator== (const T& other) const { return get() == other; }
    bool operator!= (const T& other) const { return ! (get() == other); }

    const juce::Identifier& getPropertyID() const noexcept { return id; }
    juce::ValueTree& getValueTree() noexcept { return node; }
    const juce::ValueTree& getValueTree() const noexcept { return node; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    const T& getDefault() const noexcept { return defaultValue; }

private:
    juce::ValueTree node;
    juce::Identifier id;
    juce::UndoManager* undoManager = nullptr;
    T defaultValue;
    std::optional<std::pair<T, T>> readLimits;

    T limitRead (T value) const
    {
        if constexpr (std::is_arithmetic_v<T>)
            if (readLimits.has_value())
                return juce::jlimit (readLimits->first, readLimits->second, value);

        return value;
    }
};
